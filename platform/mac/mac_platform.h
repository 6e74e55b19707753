// The platform of a tool process on macOS: accessibility through ApplicationServices
// (AXUIElement), applications and the pasteboard through AppKit, input through CoreGraphics
// events, code signatures through the Security framework, and /usr/bin/open for starting a
// bundle. Elements are handles into a table of the AXUIElementRefs seen (element_table.h);
// values cross as tagged records (tagged.h, cf_values.h). Error codes are the desktop's own
// numbers, passed through.
#pragma once

#include <vector>

#include "platform/local_timers.h"
#include "platform/mac/element_table.h"
#include "platform/mac/frameworks.h"
#include "platform/platform.h"

namespace platform::mac {

struct CFTraits {
  static size_t hash(AXUIElementRef r) { return static_cast<size_t>(CFHash(r)); }
  static bool equal(AXUIElementRef a, AXUIElementRef b) { return CFEqual(a, b); }
  static void retain(AXUIElementRef r) { CFRetain(r); }
  static void release(AXUIElementRef r) { CFRelease(r); }
  static void setTimeout(AXUIElementRef r, float seconds) {
    AXUIElementSetMessagingTimeout(r, seconds);
  }
};

class MacPlatform : public Platform {
 public:
  MacPlatform();
  ~MacPlatform() override;

  bool isProcessTrusted() override;
  AXError setMessagingTimeout(const Element& element, double seconds) override;
  AXResult<Value> copyAttribute(const Element& element, const std::string& name) override;
  AXResult<Value::List> copyAttributes(const Element& element,
                                       const std::vector<std::string>& names) override;
  AXError setAttribute(const Element& element, const std::string& name,
                       const Value& value) override;
  AXError performAction(const Element& element, const std::string& action) override;
  AXResult<std::vector<std::string>> actionNames(const Element& element) override;
  AXResult<Element> elementAtPosition(const Element& element, Point at) override;
  ElementHold holdElements() override;

  std::vector<RunningApp> runningApplications(const std::string& bundleIdentifier) override;
  std::optional<RunningApp> frontmostApplication() override;
  std::optional<RunningApp> application(Pid pid) override;
  bool activate(Pid pid, uint32_t options) override;
  bool unhide(Pid pid) override;
  bool yieldActivation(Pid from, Pid to) override;
  bool activateFrom(Pid pid, Pid from, uint32_t options) override;
  bool cooperativeActivation() override;
  std::optional<std::string> openWithArguments(const std::vector<std::string>& args) override;
  std::optional<RunningApp> currentApplication() override;

  bool postKeyEvents(const std::vector<KeyEvent>& events,
                     std::optional<Pid> pid = std::nullopt) override;
  bool postMouseEvents(const std::vector<MouseEvent>& events) override;
  std::optional<Point> pointerLocation() override;

  int64_t pasteboardChangeCount() override;
  std::vector<PasteboardItem> pasteboardItems() override;
  int64_t clearPasteboard() override;
  bool writePasteboard(const std::vector<PasteboardItem>& items) override;

  int32_t checkSignature(Pid pid, const std::string& requirement) override;

  double now() override;
  void wait(double seconds) override;
  void runAfter(double seconds, std::function<void()> work) override;

 private:
  // The AXUIElementRef of a handle of this platform, with a reference the caller releases;
  // null when it is not one or its element is gone.
  AXUIElementRef acquire(const Element& element);
  // The handle of an element the desktop handed over.
  Element handleOf(AXUIElementRef ref);
  // Passes a request's answer through, forgetting the handle when the element is gone.
  AXError answered(const Element& element, AXError code);

  ElementTable<AXUIElementRef, CFTraits> elements_;

  // runAfter's timers, cancelled and joined when the platform goes.
  LocalTimers timers_;
};

}  // namespace platform::mac
