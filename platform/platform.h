// The desktop services every tool relies on: accessibility, applications, input, pasteboard,
// code signatures, clock. Tools see only this interface; a backend (the simulated desktop here,
// the macOS services there) implements it. Calls answer with values and error codes and never
// throw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// Accessibility error codes, kept as the numbers the desktop uses: callers tell absence from
// failure by them.
using AXError = int32_t;
inline constexpr AXError kAXErrorSuccess = 0;
inline constexpr AXError kAXErrorFailure = -25200;
inline constexpr AXError kAXErrorIllegalArgument = -25201;
inline constexpr AXError kAXErrorInvalidUIElement = -25202;
inline constexpr AXError kAXErrorCannotComplete = -25204;
inline constexpr AXError kAXErrorAttributeUnsupported = -25205;
inline constexpr AXError kAXErrorActionUnsupported = -25206;
inline constexpr AXError kAXErrorNotImplemented = -25208;
inline constexpr AXError kAXErrorAPIDisabled = -25211;
inline constexpr AXError kAXErrorNoValue = -25212;

using Pid = int32_t;

class Platform;

// What a run tells the desktop's trace about itself: where it starts (its request or
// arguments), a condition it begins to wait for (and gives up on), and how it ends (status and
// what it answered). The simulated desktop logs these beside the requests; a real desktop keeps
// no such record and the notes go nowhere.
enum class Note : uint8_t { RunStarted = 1, Waiting, GaveUp, RunEnded };

// A handle to one accessibility element of another process. Two handles are the same element
// when they name the same process and the same element there. The handle knows the platform that
// made it, so queries can be free functions of the element alone.
struct Element {
  Platform* owner = nullptr;
  Pid pid = 0;      // 0 for the system-wide element
  uint64_t id = 0;  // 0 for the application element of `pid`

  bool valid() const { return owner != nullptr; }
  friend bool operator==(const Element& a, const Element& b) {
    return a.owner == b.owner && a.pid == b.pid && a.id == b.id;
  }
};

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
  double width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
// A URL as its absolute text ("file:///Users/a/b/", "https://...").
struct Url {
  std::string text;
  friend bool operator==(const Url&, const Url&) = default;
};
// The error entry of a multiple-attribute read: that slot failed, the call did not.
struct ErrorSlot {
  AXError code = kAXErrorFailure;
  friend bool operator==(const ErrorSlot&, const ErrorSlot&) = default;
};

// An attribute value. Lists hold elements or texts (or anything else the client sends).
struct Value {
  using List = std::vector<Value>;
  std::variant<std::monostate, std::string, bool, double, Element, List, Url, Point, Size,
               ErrorSlot>
      data;

  Value() = default;
  Value(std::string s) : data(std::move(s)) {}
  Value(const char* s) : data(std::string(s)) {}
  Value(bool b) : data(b) {}
  Value(double d) : data(d) {}
  Value(int i) : data(static_cast<double>(i)) {}
  Value(Element e) : data(e) {}
  Value(List l) : data(std::move(l)) {}
  Value(Url u) : data(std::move(u)) {}
  Value(Point p) : data(p) {}
  Value(Size s) : data(s) {}
  Value(ErrorSlot e) : data(e) {}

  bool empty() const { return std::holds_alternative<std::monostate>(data); }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&data);
  }
  friend bool operator==(const Value&, const Value&) = default;
};

// The answer of one request: an error code, and the value when the code is success.
template <class T>
struct AXResult {
  AXError error = kAXErrorFailure;
  T value{};
  bool ok() const { return error == kAXErrorSuccess; }
};

// The desktop's own interface raised an exception (an Objective-C exception of AppKit, say): the
// backend carries it to the caller as this, with the exception's reason as its text.
struct PlatformException : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RunningApp {
  Pid pid = 0;
  std::string bundleIdentifier;
  std::optional<std::string> bundlePath;  // absolute path of the bundle folder, when known
  bool terminated = false;
  bool active = false;
};

// Activation options, as the desktop numbers them.
inline constexpr uint32_t kActivateAllWindows = 1;
inline constexpr uint32_t kActivateIgnoringOtherApps = 2;

// Event flags and the key codes the tools post.
inline constexpr uint64_t kFlagCommand = 0x100000;
inline constexpr uint64_t kFlagShift = 0x020000;
inline constexpr uint64_t kFlagsArrow = 0xa00000;
inline constexpr uint16_t kKeyG = 5;
inline constexpr uint16_t kKeyV = 9;
inline constexpr uint16_t kKey3 = 20;
inline constexpr uint16_t kKeyReturn = 36;
inline constexpr uint16_t kKeySpace = 49;
inline constexpr uint16_t kKeyDelete = 51;
inline constexpr uint16_t kKeyEscape = 53;
inline constexpr uint16_t kKeyEnter = 76;
inline constexpr uint16_t kKeyDownArrow = 125;
inline constexpr uint16_t kKeyUpArrow = 126;

struct KeyEvent {
  uint16_t keyCode = 0;
  bool down = true;
  uint64_t flags = 0;
  std::string text;  // UTF-8 text the event types (key code 0 carries typed text)
};

enum class MouseType : int { LeftDown = 1, LeftUp = 2, Moved = 5 };
struct MouseEvent {
  MouseType type = MouseType::Moved;
  Point at;
};

// One pasteboard item: its (type, data) pairs in order.
struct PasteboardItem {
  std::vector<std::pair<std::string, std::string>> entries;
  friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

inline constexpr const char* kTransientType = "org.nspasteboard.TransientType";
inline constexpr const char* kPlainTextType = "public.utf8-plain-text";

// A share in the element handles a platform makes (Platform::holdElements), held by copying it
// and given up when its last copy goes.
using ElementHold = std::shared_ptr<const void>;

class Platform {
 public:
  virtual ~Platform() = default;

  // Accessibility.
  virtual bool isProcessTrusted() = 0;
  Element applicationElement(Pid pid) { return Element{this, pid, 0}; }
  Element systemWideElement() { return Element{this, 0, 0}; }
  virtual AXError setMessagingTimeout(const Element& element, double seconds) = 0;
  virtual AXResult<Value> copyAttribute(const Element& element, const std::string& name) = 0;
  // One value per name in order; a failing name gives an ErrorSlot entry.
  virtual AXResult<Value::List> copyAttributes(const Element& element,
                                               const std::vector<std::string>& names) = 0;
  virtual AXError setAttribute(const Element& element, const std::string& name,
                               const Value& value) = 0;
  virtual AXError performAction(const Element& element, const std::string& action) = 0;
  virtual AXResult<std::vector<std::string>> actionNames(const Element& element) = 0;
  virtual AXResult<Element> elementAtPosition(const Element& element, Point at) = 0;
  // For a process that makes handles for its whole life (an addon in a long-lived host): its
  // work holds a share while it uses handles. When the last share goes the backend may let go
  // of every element it keeps for handles; a handle made before then answers as an element
  // that is gone (kAXErrorInvalidUIElement) and never as another one, while an application or
  // the system-wide element is made again when asked for. Handles of a platform on which no
  // share is taken live as long as it. By default there is nothing to let go of.
  virtual ElementHold holdElements() { return nullptr; }
  AXResult<Pid> pidOf(const Element& element) {
    if (!element.valid()) return {kAXErrorIllegalArgument, 0};
    return {kAXErrorSuccess, element.pid};
  }

  // Applications.
  virtual std::vector<RunningApp> runningApplications(const std::string& bundleIdentifier) = 0;
  virtual std::optional<RunningApp> frontmostApplication() = 0;
  virtual std::optional<RunningApp> application(Pid pid) = 0;
  virtual bool activate(Pid pid, uint32_t options) = 0;
  virtual bool unhide(Pid pid) = 0;
  // Hand-over: `from` yields activation to `pid`, which then activates from `from`.
  virtual bool yieldActivation(Pid from, Pid to) = 0;
  // Whether this desktop hands activation over so (macOS 14 and later); where it does not, an
  // application is brought forward with activate(pid, kActivateIgnoringOtherApps).
  virtual bool cooperativeActivation() { return true; }
  virtual bool activateFrom(Pid pid, Pid from, uint32_t options) = 0;
  // Starts an application bundle the way `/usr/bin/open` does with these arguments, and waits
  // for the starter to end. Answers the error description when it could not be started.
  virtual std::optional<std::string> openWithArguments(const std::vector<std::string>& args) = 0;
  // The application this process is (a plug-in's host); none for a process that is no app.
  virtual std::optional<RunningApp> currentApplication() { return std::nullopt; }

  // Input. `pid` empty posts at the event tap (the focused application). The events are made
  // first and posted in order only once every one of them is made: when one cannot be made, none
  // is posted, so that a stroke or a click never leaves a key or the button down. True when all
  // were posted.
  virtual bool postKeyEvents(const std::vector<KeyEvent>& events,
                             std::optional<Pid> pid = std::nullopt) = 0;
  virtual bool postMouseEvents(const std::vector<MouseEvent>& events) = 0;
  bool postKey(const KeyEvent& event, std::optional<Pid> pid = std::nullopt) {
    return postKeyEvents({event}, pid);
  }
  bool postMouse(const MouseEvent& event) { return postMouseEvents({event}); }
  // Where the pointer is; none when it cannot be read.
  virtual std::optional<Point> pointerLocation() = 0;

  // The general pasteboard.
  virtual int64_t pasteboardChangeCount() = 0;
  virtual std::vector<PasteboardItem> pasteboardItems() = 0;
  virtual int64_t clearPasteboard() = 0;  // answers the new change count
  virtual bool writePasteboard(const std::vector<PasteboardItem>& items) = 0;

  // Code signature of a running process against a requirement text; 0 when satisfied.
  virtual int32_t checkSignature(Pid pid, const std::string& requirement) = 0;

  // Clock and waiting: monotonic seconds; `wait` lets the run loop run (or sleeps) for a slice;
  // `runAfter` runs work after a delay off the caller's thread.
  virtual double now() = 0;
  virtual void wait(double seconds) = 0;
  virtual void runAfter(double seconds, std::function<void()> work) = 0;

  // A note for the desktop's trace (see Note); `code` is a run's status. Nothing on a desktop
  // that keeps no trace.
  virtual void note(Note, const std::string& /*text*/, int32_t /*code*/ = 0) {}
};

// Element requests as free functions of the handle; an invalid handle is an illegal argument.
inline AXResult<Value> copyAttribute(const Element& e, const std::string& name) {
  if (!e.valid()) return {kAXErrorIllegalArgument, {}};
  return e.owner->copyAttribute(e, name);
}
inline AXResult<Value::List> copyAttributes(const Element& e,
                                            const std::vector<std::string>& names) {
  if (!e.valid()) return {kAXErrorIllegalArgument, {}};
  return e.owner->copyAttributes(e, names);
}
inline AXError setAttribute(const Element& e, const std::string& name, const Value& value) {
  if (!e.valid()) return kAXErrorIllegalArgument;
  return e.owner->setAttribute(e, name, value);
}
inline AXError performAction(const Element& e, const std::string& action) {
  if (!e.valid()) return kAXErrorIllegalArgument;
  return e.owner->performAction(e, action);
}
inline AXResult<Element> elementAtPosition(const Element& e, Point at) {
  if (!e.valid()) return {kAXErrorIllegalArgument, {}};
  return e.owner->elementAtPosition(e, at);
}

// Whether every element inside `v` (in lists too) is one `owner` made: a value written to an
// element may hold no other platform's, nor an invalid handle.
inline bool ownsEveryElement(const Platform* owner, const Value& v) {
  if (auto* e = v.as<Element>()) return e->owner == owner;
  if (auto* list = v.as<Value::List>())
    for (const auto& item : *list)
      if (!ownsEveryElement(owner, item)) return false;
  return true;
}

// The platform of this process: the desktop named by the environment (SIMDESK_SOCKET) here.
// It connects on first use; with no desktop, trust answers false and requests fail.
std::unique_ptr<Platform> systemPlatform(const std::string& toolName);

}  // namespace platform
