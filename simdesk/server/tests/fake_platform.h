// A scripted platform and backend for the server's tests: it answers what the test put in it,
// records what it was asked, and keeps a clock that only its waits move.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/forwarding.h"
#include "simdesk/server/server.h"

namespace simdesk::server::testing {

// Gives every element inside `v` the owner `owner` (handles are re-made on each side).
inline platform::Value reowned(const platform::Value& v, platform::Platform* owner) {
  return platform::mapElements(v, [owner](const platform::Element& e) {
    return e.valid() ? platform::Element{owner, e.pid, e.id} : e;
  });
}

class FakePlatform : public platform::Platform {
 public:
  using Key = std::tuple<platform::Pid, uint64_t, std::string>;

  // Scripted answers (values are given with any owner; they are re-owned on the way out).
  std::map<Key, platform::AXResult<platform::Value>> attributes;
  std::vector<platform::RunningApp> apps;
  std::optional<platform::RunningApp> front;
  std::vector<std::string> actions;
  platform::AXResult<platform::Element> hit{platform::kAXErrorNoValue, {}};
  std::optional<std::string> openFailure;
  int32_t signatureStatus = 0;
  bool trusted = true;

  // What was asked.
  struct Asked {
    std::string op;
    platform::Pid pid = 0;
    uint64_t id = 0;
    std::string name;
    platform::Value value;
    double number = 0;
    std::vector<std::string> texts;
  };
  std::vector<Asked> asked;
  std::vector<platform::KeyEvent> keys;
  std::vector<std::optional<platform::Pid>> keyPids;
  std::vector<platform::MouseEvent> mice;
  std::vector<platform::PasteboardItem> pasteboard;
  int64_t changeCount = 5;
  std::optional<platform::Point> pointer = platform::Point{3, 4};  // none: it cannot be read

  bool isProcessTrusted() override { return trusted; }
  platform::AXError setMessagingTimeout(const platform::Element& e, double s) override {
    record({"setMessagingTimeout", e.pid, e.id, {}, {}, s, {}});
    return platform::kAXErrorSuccess;
  }
  platform::AXResult<platform::Value> copyAttribute(const platform::Element& e,
                                                    const std::string& name) override {
    std::lock_guard lock(mutex_);
    auto it = attributes.find({e.pid, e.id, name});
    if (it == attributes.end()) return {platform::kAXErrorAttributeUnsupported, {}};
    return {it->second.error, reowned(it->second.value, this)};
  }
  platform::AXResult<platform::Value::List> copyAttributes(
      const platform::Element& e, const std::vector<std::string>& names) override {
    platform::Value::List out;
    for (const auto& n : names) {
      auto r = copyAttribute(e, n);
      out.push_back(r.ok() ? r.value : platform::Value(platform::ErrorSlot{r.error}));
    }
    return {platform::kAXErrorSuccess, out};
  }
  platform::AXError setAttribute(const platform::Element& e, const std::string& name,
                                 const platform::Value& v) override {
    record({"setAttribute", e.pid, e.id, name, v, 0, {}});
    return e.owner == this ? platform::kAXErrorSuccess : platform::kAXErrorIllegalArgument;
  }
  platform::AXError performAction(const platform::Element& e, const std::string& a) override {
    record({"performAction", e.pid, e.id, a, {}, 0, {}});
    return a == "AXPress" ? platform::kAXErrorSuccess : platform::kAXErrorActionUnsupported;
  }
  platform::AXResult<std::vector<std::string>> actionNames(const platform::Element&) override {
    return {platform::kAXErrorSuccess, actions};
  }
  platform::AXResult<platform::Element> elementAtPosition(const platform::Element&,
                                                          platform::Point at) override {
    record({"elementAtPosition", 0, 0, {}, platform::Value(at), 0, {}});
    if (!hit.ok()) return hit;
    return {hit.error, platform::Element{this, hit.value.pid, hit.value.id}};
  }

  std::vector<platform::RunningApp> runningApplications(const std::string& id) override {
    std::vector<platform::RunningApp> out;
    for (const auto& a : apps)
      if (a.bundleIdentifier == id) out.push_back(a);
    return out;
  }
  std::optional<platform::RunningApp> frontmostApplication() override { return front; }
  std::optional<platform::RunningApp> application(platform::Pid pid) override {
    for (const auto& a : apps)
      if (a.pid == pid) return a;
    return std::nullopt;
  }
  bool activate(platform::Pid pid, uint32_t options) override {
    record({"activate", pid, options, {}, {}, 0, {}});
    return pid != 0;
  }
  bool unhide(platform::Pid pid) override {
    record({"unhide", pid, 0, {}, {}, 0, {}});
    return true;
  }
  bool yieldActivation(platform::Pid from, platform::Pid to) override {
    record({"yieldActivation", from, static_cast<uint64_t>(to), {}, {}, 0, {}});
    return true;
  }
  bool activateFrom(platform::Pid pid, platform::Pid from, uint32_t options) override {
    record({"activateFrom", pid, options, std::to_string(from), {}, 0, {}});
    return true;
  }
  std::optional<std::string> openWithArguments(const std::vector<std::string>& args) override {
    record({"openWithArguments", 0, 0, {}, {}, 0, args});
    return openFailure;
  }

  bool postKeyEvents(const std::vector<platform::KeyEvent>& events,
                     std::optional<platform::Pid> pid) override {
    std::lock_guard lock(mutex_);
    for (const auto& event : events) {
      keys.push_back(event);
      keyPids.push_back(pid);
    }
    return true;
  }
  bool postMouseEvents(const std::vector<platform::MouseEvent>& events) override {
    std::lock_guard lock(mutex_);
    for (const auto& event : events) {
      mice.push_back(event);
      pointer = event.at;
    }
    return true;
  }
  std::optional<platform::Point> pointerLocation() override { return pointer; }

  int64_t pasteboardChangeCount() override { return changeCount; }
  std::vector<platform::PasteboardItem> pasteboardItems() override { return pasteboard; }
  int64_t clearPasteboard() override {
    pasteboard.clear();
    return ++changeCount;
  }
  bool writePasteboard(const std::vector<platform::PasteboardItem>& items) override {
    pasteboard.insert(pasteboard.end(), items.begin(), items.end());
    return true;
  }

  int32_t checkSignature(platform::Pid pid, const std::string& requirement) override {
    record({"checkSignature", pid, 0, requirement, {}, 0, {}});
    return signatureStatus;
  }

  double now() override {
    std::lock_guard lock(mutex_);
    return clock_;
  }
  // Moves the clock and runs the timers that come due, on the calling thread (as the desktop's
  // virtual clock does).
  void wait(double seconds) override {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(mutex_);
      asked.push_back({"wait", 0, 0, {}, {}, seconds, {}});
      clock_ += seconds;
      for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first <= clock_) {
          due.push_back(std::move(it->second));
          it = timers_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& work : due) work();
  }
  void runAfter(double seconds, std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    timers_.emplace(clock_ + seconds, std::move(work));
  }

  std::vector<Asked> askedOf(const std::string& op) {
    std::lock_guard lock(mutex_);
    std::vector<Asked> out;
    for (const auto& a : asked)
      if (a.op == op) out.push_back(a);
    return out;
  }

 private:
  void record(Asked a) {
    std::lock_guard lock(mutex_);
    asked.push_back(std::move(a));
  }
  std::mutex mutex_;
  double clock_ = 100;
  std::multimap<double, std::function<void()>> timers_;
};

// Serves one FakePlatform to every tool, and counts hellos; answers no operator request.
class FakeBackend : public Backend {
 public:
  FakePlatform platform;
  std::vector<std::string> tools;

  platform::Platform& platformFor(const std::string& tool) override {
    std::lock_guard lock(mutex_);
    tools.push_back(tool);
    return platform;
  }
  std::optional<platform::sim::Writer> control(platform::sim::Op, platform::sim::Reader&) override {
    return std::nullopt;
  }
  size_t hellos() {
    std::lock_guard lock(mutex_);
    return tools.size();
  }

 private:
  std::mutex mutex_;
};

}  // namespace simdesk::server::testing
