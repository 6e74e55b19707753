// A fault layer over a tool's platform: fails the N-th request of the tool once, or every request
// from the N-th on, as a desktop that stops answering would. Accessibility requests answer the
// rule's code; application, input and pasteboard requests answer failure; the clock (now, wait,
// runAfter) is never failed, so deadlines still come. Used by the fault sweep, which runs a flow
// for N = 1, 2, ... until a run makes fewer than N requests.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace simdesk {

struct RequestFault {
  int n = 1;            // the first request to fail, counting from 1
  bool onward = false;  // also every request after it
  platform::AXError code = platform::kAXErrorCannotComplete;
};

class FaultingPlatform : public platform::Platform {
 public:
  explicit FaultingPlatform(platform::Platform& inner, std::optional<RequestFault> rule = {})
      : inner_(inner), rule_(rule) {}

  void setRule(std::optional<RequestFault> rule);
  int requests() const;   // counted so far (the clock's requests are not counted)
  bool injected() const;  // whether a request has been failed yet
  // The acts the tool made after the first failed check, by name ("postKey 9 down",
  // "performAction AXPress", ...), whether or not they were failed themselves.
  std::vector<std::string> actsAfterFailedCheck() const;
  // The first check failed, by name ("copyAttribute AXValue", "frontmostApplication", ...).
  std::string firstFailedCheck() const;

  bool isProcessTrusted() override;
  platform::AXError setMessagingTimeout(const platform::Element& e, double seconds) override;
  platform::AXResult<platform::Value> copyAttribute(const platform::Element& e,
                                                    const std::string& name) override;
  platform::AXResult<platform::Value::List> copyAttributes(
      const platform::Element& e, const std::vector<std::string>& names) override;
  platform::AXError setAttribute(const platform::Element& e, const std::string& name,
                                 const platform::Value& value) override;
  platform::AXError performAction(const platform::Element& e, const std::string& action) override;
  platform::AXResult<std::vector<std::string>> actionNames(const platform::Element& e) override;
  platform::AXResult<platform::Element> elementAtPosition(const platform::Element& e,
                                                          platform::Point at) override;

  std::vector<platform::RunningApp> runningApplications(const std::string& bundleId) override;
  std::optional<platform::RunningApp> frontmostApplication() override;
  std::optional<platform::RunningApp> application(platform::Pid pid) override;
  bool activate(platform::Pid pid, uint32_t options) override;
  bool unhide(platform::Pid pid) override;
  bool yieldActivation(platform::Pid from, platform::Pid to) override;
  bool activateFrom(platform::Pid pid, platform::Pid from, uint32_t options) override;
  std::optional<std::string> openWithArguments(const std::vector<std::string>& args) override;
  std::optional<platform::RunningApp> currentApplication() override;

  bool postKey(const platform::KeyEvent& event, std::optional<platform::Pid> pid) override;
  bool postMouse(const platform::MouseEvent& event) override;
  platform::Point pointerLocation() override;

  int64_t pasteboardChangeCount() override;
  std::vector<platform::PasteboardItem> pasteboardItems() override;
  int64_t clearPasteboard() override;
  bool writePasteboard(const std::vector<platform::PasteboardItem>& items) override;

  int32_t checkSignature(platform::Pid pid, const std::string& requirement) override;

  double now() override { return inner_.now(); }
  void wait(double seconds) override { inner_.wait(seconds); }
  void runAfter(double seconds, std::function<void()> work) override {
    inner_.runAfter(seconds, std::move(work));
  }

 private:
  // What a request is to the tool: a check it reads the desktop with, an act on what the user
  // sees (input, presses, value and focus writes), or a preparation that changes nothing the
  // user works with (activation, raising or restoring a window, a client's accessibility, the
  // pasteboard a paste borrows).
  enum class Kind { Check, Act, Prepare };
  // Counts the request `what`; true when it is to fail. Acts made after a failed check are noted.
  bool fails(const std::string& what, Kind kind = Kind::Check);
  // Elements cross this layer with the owner of the side they go to.
  platform::Element down(const platform::Element& e) const;
  platform::Element up(const platform::Element& e);
  platform::Value up(const platform::Value& v);

  platform::Platform& inner_;
  mutable std::mutex mutex_;
  std::optional<RequestFault> rule_;
  int count_ = 0;
  bool injected_ = false;
  std::string firstFailedCheck_;
  std::vector<std::string> actsAfterFailedCheck_;
};

}  // namespace simdesk
