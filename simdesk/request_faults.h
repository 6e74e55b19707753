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

#include "platform/forwarding.h"
#include "platform/sim/operations.h"

namespace simdesk {

struct RequestFault {
  int n = 1;            // the first request to fail, counting from 1
  bool onward = false;  // also every request after it
  platform::AXError code = platform::kAXErrorCannotComplete;
};

// A request as the fault layer sees it: the platform call, and what it names when that tells
// requests of one call apart (the attribute read or written, the action, the key code and
// direction, "moved" or "button" for the mouse).
struct RequestKind {
  platform::sim::Op op;
  std::string name;
  std::string text() const;  // "copyAttribute AXValue", "postKey 9 down", "frontmostApplication"
  friend bool operator==(const RequestKind&, const RequestKind&) = default;
};

// Requests of one call (an empty name: any of them), or of one call naming one thing.
struct RequestPattern {
  platform::sim::Op op;
  std::string name;
  bool matches(const RequestKind& r) const {
    return r.op == op && (name.empty() || r.name == name);
  }
};

// Every request of the desktop passes here; the clock and the trace's notes pass on untouched.
class FaultingPlatform : public platform::ForwardingPlatform {
 public:
  explicit FaultingPlatform(platform::Platform& inner, std::optional<RequestFault> rule = {})
      : ForwardingPlatform(inner), rule_(rule) {}

  void setRule(std::optional<RequestFault> rule);
  int requests() const;   // counted so far (the clock's requests are not counted)
  bool injected() const;  // whether a request has been failed yet
  // The acts the tool made after the first failed check, whether or not they were failed
  // themselves.
  std::vector<RequestKind> actsAfterFailedCheck() const;
  // Whether a pasteboard request was failed: the pasteboard may then hold what the tool could
  // not take back, or left in place because it could not tell whether the user had copied.
  bool failedPasteboardRequest() const;
  // The first check failed, if one was.
  std::optional<RequestKind> firstFailedCheck() const;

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

  // Each event counts as a request; when one of them is failed, none is posted.
  bool postKeyEvents(const std::vector<platform::KeyEvent>& events,
                     std::optional<platform::Pid> pid) override;
  bool postMouseEvents(const std::vector<platform::MouseEvent>& events) override;
  std::optional<platform::Point> pointerLocation() override;

  int64_t pasteboardChangeCount() override;
  std::vector<platform::PasteboardItem> pasteboardItems() override;
  int64_t clearPasteboard() override;
  bool writePasteboard(const std::vector<platform::PasteboardItem>& items) override;

  int32_t checkSignature(platform::Pid pid, const std::string& requirement) override;

 private:
  // Counts the request; true when it is to fail. Acts made after a failed check are noted.
  bool fails(const RequestKind& what);
  // A request failed here answers `failure`; any other goes on to the inner platform.
  template <class Answer, class Forward>
  Answer forward(RequestKind what, Answer failure, Forward inner);
  template <class T>
  T locked(const T& field) const;      // a copy of the field, read under the layer's lock
  platform::AXError failCode() const;  // what a failed accessibility request answers

  mutable std::mutex mutex_;
  std::optional<RequestFault> rule_;
  int count_ = 0;
  bool injected_ = false;
  std::optional<RequestKind> firstFailedCheck_;
  bool failedPasteboardRequest_ = false;
  std::vector<RequestKind> actsAfterFailedCheck_;
};

}  // namespace simdesk
