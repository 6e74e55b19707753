// A platform that passes every call on to another, and lets a test act as the user at three
// moments: when the tool checks its right, right after the tool read an attribute, and right
// after it wrote one.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace testsupport {

class Interposer : public platform::Platform {
 public:
  explicit Interposer(platform::Platform& inner) : inner_(inner) {}
  std::function<void()> onTrust = [] {};
  std::function<void(const std::string& attribute)> afterRead = [](const std::string&) {};
  std::function<void(const std::string& attribute)> afterWrite = [](const std::string&) {};

  bool isProcessTrusted() override {
    onTrust();
    return inner_.isProcessTrusted();
  }
  platform::AXError setMessagingTimeout(const platform::Element& e, double s) override {
    return inner_.setMessagingTimeout(own(e), s);
  }
  platform::AXResult<platform::Value> copyAttribute(const platform::Element& e,
                                                    const std::string& n) override {
    auto answer = inner_.copyAttribute(own(e), n);
    adopt(answer.value);
    afterRead(n);
    return answer;
  }
  platform::AXResult<platform::Value::List> copyAttributes(
      const platform::Element& e, const std::vector<std::string>& n) override {
    auto answer = inner_.copyAttributes(own(e), n);
    for (auto& v : answer.value) adopt(v);
    return answer;
  }
  platform::AXError setAttribute(const platform::Element& e, const std::string& n,
                                 const platform::Value& v) override {
    platform::AXError answer = inner_.setAttribute(own(e), n, v);
    afterWrite(n);
    return answer;
  }
  platform::AXError performAction(const platform::Element& e, const std::string& a) override {
    return inner_.performAction(own(e), a);
  }
  platform::AXResult<std::vector<std::string>> actionNames(const platform::Element& e) override {
    return inner_.actionNames(own(e));
  }
  platform::ElementHold holdElements() override { return inner_.holdElements(); }
  platform::AXResult<platform::Element> elementAtPosition(const platform::Element& e,
                                                          platform::Point at) override {
    auto answer = inner_.elementAtPosition(own(e), at);
    if (answer.value.owner == &inner_) answer.value.owner = this;
    return answer;
  }
  std::vector<platform::RunningApp> runningApplications(const std::string& id) override {
    return inner_.runningApplications(id);
  }
  std::optional<platform::RunningApp> frontmostApplication() override {
    return inner_.frontmostApplication();
  }
  std::optional<platform::RunningApp> application(platform::Pid pid) override {
    return inner_.application(pid);
  }
  bool activate(platform::Pid pid, uint32_t o) override { return inner_.activate(pid, o); }
  bool unhide(platform::Pid pid) override { return inner_.unhide(pid); }
  bool yieldActivation(platform::Pid a, platform::Pid b) override {
    return inner_.yieldActivation(a, b);
  }
  bool activateFrom(platform::Pid a, platform::Pid b, uint32_t o) override {
    return inner_.activateFrom(a, b, o);
  }
  bool cooperativeActivation() override { return inner_.cooperativeActivation(); }
  std::optional<platform::RunningApp> currentApplication() override {
    return inner_.currentApplication();
  }
  std::optional<std::string> openWithArguments(const std::vector<std::string>& a) override {
    return inner_.openWithArguments(a);
  }
  bool postKeyEvents(const std::vector<platform::KeyEvent>& e,
                     std::optional<platform::Pid> pid) override {
    return inner_.postKeyEvents(e, pid);
  }
  bool postMouseEvents(const std::vector<platform::MouseEvent>& e) override {
    return inner_.postMouseEvents(e);
  }
  std::optional<platform::Point> pointerLocation() override { return inner_.pointerLocation(); }
  int64_t pasteboardChangeCount() override { return inner_.pasteboardChangeCount(); }
  std::vector<platform::PasteboardItem> pasteboardItems() override {
    return inner_.pasteboardItems();
  }
  int64_t clearPasteboard() override { return inner_.clearPasteboard(); }
  bool writePasteboard(const std::vector<platform::PasteboardItem>& i) override {
    return inner_.writePasteboard(i);
  }
  int32_t checkSignature(platform::Pid pid, const std::string& r) override {
    return inner_.checkSignature(pid, r);
  }
  double now() override { return inner_.now(); }
  void wait(double s) override { inner_.wait(s); }
  void runAfter(double s, std::function<void()> w) override { inner_.runAfter(s, std::move(w)); }
  void note(platform::Note k, const std::string& t, int32_t c) override { inner_.note(k, t, c); }

 private:
  // Elements the tool receives name this platform, so that its requests pass here too.
  void adopt(platform::Value& v) {
    if (auto* e = std::get_if<platform::Element>(&v.data); e && e->owner == &inner_)
      e->owner = this;
    if (auto* list = std::get_if<platform::Value::List>(&v.data))
      for (auto& item : *list) adopt(item);
  }
  platform::Element own(platform::Element e) const {
    e.owner = &inner_;
    return e;
  }
  platform::Platform& inner_;
};

}  // namespace testsupport
