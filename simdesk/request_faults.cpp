#include "simdesk/request_faults.h"

#include <algorithm>
#include <string_view>

#include "simdesk/requirement.h"

namespace simdesk {

using namespace platform;
using sim::Op;

namespace {

// What a request is to the tool: a check it reads the desktop with, an act on what the user
// sees (input, presses, value and focus writes), or a preparation that changes nothing the
// user works with (activation, raising or restoring a window, a client's accessibility, the
// pasteboard a paste borrows, moving the pointer).
enum class Role { Check, Act, Prepare };

Role roleOf(const RequestKind& r) {
  constexpr std::string_view kPreparingWrites[] = {
      "AXManualAccessibility", "AXEnhancedUserInterface", "AXMinimized", "AXMain", "AXFrontmost"};
  switch (r.op) {
    case Op::SetAttribute:
      return std::find(std::begin(kPreparingWrites), std::end(kPreparingWrites), r.name) !=
                     std::end(kPreparingWrites)
                 ? Role::Prepare
                 : Role::Act;
    case Op::PerformAction:
      return r.name == "AXRaise" ? Role::Prepare : Role::Act;
    case Op::PostMouse:
      return r.name == "moved" ? Role::Prepare : Role::Act;
    case Op::PostKey:
      return Role::Act;
    case Op::SetMessagingTimeout:
    case Op::Activate:
    case Op::Unhide:
    case Op::YieldActivation:
    case Op::ActivateFrom:
    case Op::OpenWithArguments:
    case Op::ClearPasteboard:
    case Op::WritePasteboard:
      return Role::Prepare;
    default:
      return Role::Check;
  }
}

bool onPasteboard(const RequestKind& r) {
  return r.op == Op::PasteboardChangeCount || r.op == Op::PasteboardItems ||
         r.op == Op::ClearPasteboard || r.op == Op::WritePasteboard;
}

}  // namespace

std::string RequestKind::text() const {
  std::string out = sim::opName(static_cast<uint8_t>(op));
  if (!name.empty()) out += " " + name;
  return out;
}

void FaultingPlatform::setRule(std::optional<RequestFault> rule) {
  std::lock_guard lock(mutex_);
  rule_ = rule;
  count_ = 0;
  injected_ = false;
  firstFailedCheck_.reset();
  actsAfterFailedCheck_.clear();
  failedPasteboardRequest_ = false;
}

template <class T>
T FaultingPlatform::locked(const T& field) const {
  std::lock_guard lock(mutex_);
  return field;
}

int FaultingPlatform::requests() const {
  return locked(count_);
}
bool FaultingPlatform::injected() const {
  return locked(injected_);
}
std::vector<RequestKind> FaultingPlatform::actsAfterFailedCheck() const {
  return locked(actsAfterFailedCheck_);
}
bool FaultingPlatform::failedPasteboardRequest() const {
  return locked(failedPasteboardRequest_);
}
std::optional<RequestKind> FaultingPlatform::firstFailedCheck() const {
  return locked(firstFailedCheck_);
}

bool FaultingPlatform::fails(const RequestKind& what) {
  std::lock_guard lock(mutex_);
  ++count_;
  const Role role = roleOf(what);
  if (role == Role::Act && firstFailedCheck_) actsAfterFailedCheck_.push_back(what);
  if (!rule_) return false;
  bool fail = rule_->onward ? count_ >= rule_->n : count_ == rule_->n;
  if (!fail) return false;
  if (role == Role::Check && !firstFailedCheck_) firstFailedCheck_ = what;
  if (onPasteboard(what)) failedPasteboardRequest_ = true;
  injected_ = true;
  return true;
}

template <class Answer, class Forward>
Answer FaultingPlatform::forward(RequestKind what, Answer failure, Forward inner) {
  if (fails(what)) return failure;
  return inner();
}

AXError FaultingPlatform::failCode() const {
  return locked(rule_).value_or(RequestFault{}).code;
}

Element FaultingPlatform::down(const Element& e) const {
  if (e.owner != this) return Element{};  // another platform's element is illegal here
  return Element{&inner_, e.pid, e.id};
}

Element FaultingPlatform::up(const Element& e) {
  if (!e.valid()) return e;
  return Element{this, e.pid, e.id};
}

Value FaultingPlatform::up(const Value& v) {
  if (auto* e = v.as<Element>()) return Value(up(*e));
  if (auto* list = v.as<Value::List>()) return Value(up(*list));
  return v;
}

Value::List FaultingPlatform::up(const Value::List& list) {
  Value::List out;
  out.reserve(list.size());
  for (const auto& item : list) out.push_back(up(item));
  return out;
}

// --- Accessibility: a failed request answers the rule's code.

bool FaultingPlatform::isProcessTrusted() {
  return forward({Op::IsProcessTrusted, {}}, false, [&] { return inner_.isProcessTrusted(); });
}

AXError FaultingPlatform::setMessagingTimeout(const Element& e, double seconds) {
  return forward({Op::SetMessagingTimeout, {}}, failCode(),
                 [&] { return inner_.setMessagingTimeout(down(e), seconds); });
}

AXResult<Value> FaultingPlatform::copyAttribute(const Element& e, const std::string& name) {
  return forward({Op::CopyAttribute, name}, AXResult<Value>{failCode(), {}}, [&] {
    auto r = inner_.copyAttribute(down(e), name);
    return AXResult<Value>{r.error, up(r.value)};
  });
}

AXResult<Value::List> FaultingPlatform::copyAttributes(const Element& e,
                                                       const std::vector<std::string>& names) {
  return forward({Op::CopyAttributes, {}}, AXResult<Value::List>{failCode(), {}}, [&] {
    auto r = inner_.copyAttributes(down(e), names);
    return AXResult<Value::List>{r.error, up(r.value)};
  });
}

AXError FaultingPlatform::setAttribute(const Element& e, const std::string& name,
                                       const Value& value) {
  return forward({Op::SetAttribute, name}, failCode(), [&] {
    // A value written may hold elements of this side.
    Value written = value;
    if (auto* el = value.as<Element>()) written = Value(down(*el));
    return inner_.setAttribute(down(e), name, written);
  });
}

AXError FaultingPlatform::performAction(const Element& e, const std::string& action) {
  return forward({Op::PerformAction, action}, failCode(),
                 [&] { return inner_.performAction(down(e), action); });
}

AXResult<std::vector<std::string>> FaultingPlatform::actionNames(const Element& e) {
  return forward({Op::ActionNames, {}}, AXResult<std::vector<std::string>>{failCode(), {}},
                 [&] { return inner_.actionNames(down(e)); });
}

AXResult<Element> FaultingPlatform::elementAtPosition(const Element& e, Point at) {
  return forward({Op::ElementAtPosition, {}}, AXResult<Element>{failCode(), {}}, [&] {
    auto r = inner_.elementAtPosition(down(e), at);
    return AXResult<Element>{r.error, up(r.value)};
  });
}

// --- Applications: a failed request answers as a desktop that could not do it.

std::vector<RunningApp> FaultingPlatform::runningApplications(const std::string& bundleId) {
  return forward({Op::RunningApplications, {}}, std::vector<RunningApp>{},
                 [&] { return inner_.runningApplications(bundleId); });
}

std::optional<RunningApp> FaultingPlatform::frontmostApplication() {
  return forward({Op::FrontmostApplication, {}}, std::optional<RunningApp>{},
                 [&] { return inner_.frontmostApplication(); });
}

std::optional<RunningApp> FaultingPlatform::application(Pid pid) {
  return forward({Op::Application, {}}, std::optional<RunningApp>{},
                 [&] { return inner_.application(pid); });
}

bool FaultingPlatform::activate(Pid pid, uint32_t options) {
  return forward({Op::Activate, {}}, false, [&] { return inner_.activate(pid, options); });
}

bool FaultingPlatform::unhide(Pid pid) {
  return forward({Op::Unhide, {}}, false, [&] { return inner_.unhide(pid); });
}

bool FaultingPlatform::yieldActivation(Pid from, Pid to) {
  return forward({Op::YieldActivation, {}}, false,
                 [&] { return inner_.yieldActivation(from, to); });
}

bool FaultingPlatform::activateFrom(Pid pid, Pid from, uint32_t options) {
  return forward({Op::ActivateFrom, {}}, false,
                 [&] { return inner_.activateFrom(pid, from, options); });
}

std::optional<std::string> FaultingPlatform::openWithArguments(
    const std::vector<std::string>& args) {
  return forward({Op::OpenWithArguments, {}},
                 std::optional<std::string>("The application could not be started."),
                 [&] { return inner_.openWithArguments(args); });
}

std::optional<RunningApp> FaultingPlatform::currentApplication() {
  return forward({Op::CurrentApplication, {}}, std::optional<RunningApp>{},
                 [&] { return inner_.currentApplication(); });
}

// --- Input and pasteboard.

bool FaultingPlatform::postKeyEvents(const std::vector<KeyEvent>& events, std::optional<Pid> pid) {
  bool failed = false;
  for (const auto& event : events)
    failed = fails({Op::PostKey, std::to_string(event.keyCode) + (event.down ? " down" : " up")}) ||
             failed;
  return !failed && inner_.postKeyEvents(events, pid);
}

bool FaultingPlatform::postMouseEvents(const std::vector<MouseEvent>& events) {
  bool failed = false;
  // Moving the pointer is not acting on anything; a press or release is.
  for (const auto& event : events)
    failed = fails({Op::PostMouse, event.type == MouseType::Moved ? "moved" : "button"}) || failed;
  return !failed && inner_.postMouseEvents(events);
}

std::optional<Point> FaultingPlatform::pointerLocation() {
  return forward({Op::PointerLocation, {}}, std::optional<Point>{},
                 [&] { return inner_.pointerLocation(); });
}

int64_t FaultingPlatform::pasteboardChangeCount() {
  return forward({Op::PasteboardChangeCount, {}}, int64_t{-1},
                 [&] { return inner_.pasteboardChangeCount(); });
}

std::vector<PasteboardItem> FaultingPlatform::pasteboardItems() {
  return forward({Op::PasteboardItems, {}}, std::vector<PasteboardItem>{},
                 [&] { return inner_.pasteboardItems(); });
}

int64_t FaultingPlatform::clearPasteboard() {
  return forward({Op::ClearPasteboard, {}}, int64_t{-1}, [&] { return inner_.clearPasteboard(); });
}

bool FaultingPlatform::writePasteboard(const std::vector<PasteboardItem>& items) {
  return forward({Op::WritePasteboard, {}}, false, [&] { return inner_.writePasteboard(items); });
}

int32_t FaultingPlatform::checkSignature(Pid pid, const std::string& requirement) {
  return forward({Op::CheckSignature, {}}, kNoSuchCode,
                 [&] { return inner_.checkSignature(pid, requirement); });
}

}  // namespace simdesk
