/*
 * Counts each request a tool makes and withholds those the rule picks, answering a failure in
 * place of the inner platform. Most calls go through forward, which asks fails for the verdict and
 * calls the inner platform only when the request may pass; key and mouse batches ask fails once
 * per event. Along the way fails keeps a record for the sweep: the first failed check, the acts
 * that followed it, and whether the pasteboard was hit. That state is shared under one mutex,
 * which is never held during an inner call. setRule starts a new count and a new record.
 */
#include "simdesk/request_faults.h"

#include <algorithm>
#include <string_view>

#include "simdesk/requirement.h"

namespace simdesk {

using namespace platform;
using sim::Op;

namespace {

using sim::Role;

// The role of the request's operation, and of the few whose name tells apart what only prepares:
// a client's accessibility, restoring or choosing the main window, bringing an app forward,
// raising a window, moving the pointer.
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
      // The name must match what postMouseEvents passes to fails; with other wording there, a
      // pointer move would count as an act.
      return r.name == "moved" ? Role::Prepare : Role::Act;
    // The other operations take their role from the simulator's operation table.
    default:
      return sim::rowOf(r.op).role;
  }
}

bool onPasteboard(const RequestKind& r) {
  return sim::rowOf(r.op).service == sim::Service::Pasteboard;
}

}  // namespace

std::string RequestKind::text() const {
  std::string out = sim::opName(static_cast<uint8_t>(op));
  if (!name.empty()) out += " " + name;
  return out;
}

// Resets the count together with the whole record, so that N counts from the first request after
// this call. Without a rule, requests are still counted but none is failed.
void FaultingPlatform::setRule(std::optional<RequestFault> rule) {
  std::lock_guard lock(mutex_);
  rule_ = rule;
  count_ = 0;
  injected_ = false;
  firstFailedCheck_.reset();
  actsAfterFailedCheck_.clear();
  failedPasteboardRequest_ = false;
}

// The field comes in as a reference and is read only once the lock is held. Each getter locks by
// itself, so two getters called in a row may see different moments if requests are still being
// made.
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
  // Noted before the rule is looked at, so acts that go through are listed as well as those that
  // are failed.
  if (role == Role::Act && firstFailedCheck_) actsAfterFailedCheck_.push_back(what);
  if (!rule_) return false;
  // With n = 3, the third request fails and the fourth passes; with `onward`, the third and all
  // later ones fail.
  bool fail = rule_->onward ? count_ >= rule_->n : count_ == rule_->n;
  if (!fail) return false;
  // Only the first failed check is kept, as the point from which acts are listed.
  if (role == Role::Check && !firstFailedCheck_) firstFailedCheck_ = what;
  if (onPasteboard(what)) failedPasteboardRequest_ = true;
  injected_ = true;
  return true;
}

// The caller builds `failure` before the verdict is known, so failCode runs for requests that pass
// too. Both failCode and fails have released the mutex by the time `inner` runs, so a slow inner
// call does not block the getters, and one that comes back into this layer does not deadlock.
template <class Answer, class Forward>
Answer FaultingPlatform::forward(RequestKind what, Answer failure, Forward inner) {
  if (fails(what)) return failure;
  return inner();
}

AXError FaultingPlatform::failCode() const {
  // Without a rule this gives the default code of RequestFault. It is asked for even then, because
  // the failure answer is built for every request.
  return locked(rule_).value_or(RequestFault{}).code;
}

// --- Accessibility: a failed request answers the rule's code.

bool FaultingPlatform::isProcessTrusted() {
  // There is no error code to answer with here, so a failure looks the same as accessibility
  // permission not being granted.
  return forward({Op::IsProcessTrusted, {}}, false,
                 [&] { return ForwardingPlatform::isProcessTrusted(); });
}

AXError FaultingPlatform::setMessagingTimeout(const Element& e, double seconds) {
  return forward({Op::SetMessagingTimeout, {}}, failCode(),
                 [&] { return ForwardingPlatform::setMessagingTimeout(e, seconds); });
}

AXResult<Value> FaultingPlatform::copyAttribute(const Element& e, const std::string& name) {
  return forward({Op::CopyAttribute, name}, AXResult<Value>{failCode(), {}},
                 [&] { return ForwardingPlatform::copyAttribute(e, name); });
}

AXResult<Value::List> FaultingPlatform::copyAttributes(const Element& e,
                                                       const std::vector<std::string>& names) {
  // Counts as one request however many attributes are asked for, and the names are not recorded.
  return forward({Op::CopyAttributes, {}}, AXResult<Value::List>{failCode(), {}},
                 [&] { return ForwardingPlatform::copyAttributes(e, names); });
}

AXError FaultingPlatform::setAttribute(const Element& e, const std::string& name,
                                       const Value& value) {
  return forward({Op::SetAttribute, name}, failCode(),
                 [&] { return ForwardingPlatform::setAttribute(e, name, value); });
}

AXError FaultingPlatform::performAction(const Element& e, const std::string& action) {
  return forward({Op::PerformAction, action}, failCode(),
                 [&] { return ForwardingPlatform::performAction(e, action); });
}

AXResult<std::vector<std::string>> FaultingPlatform::actionNames(const Element& e) {
  return forward({Op::ActionNames, {}}, AXResult<std::vector<std::string>>{failCode(), {}},
                 [&] { return ForwardingPlatform::actionNames(e); });
}

AXResult<Element> FaultingPlatform::elementAtPosition(const Element& e, Point at) {
  return forward({Op::ElementAtPosition, {}}, AXResult<Element>{failCode(), {}},
                 [&] { return ForwardingPlatform::elementAtPosition(e, at); });
}

// --- Applications: a failed request answers as a desktop that could not do it.

std::vector<RunningApp> FaultingPlatform::runningApplications(const std::string& bundleId) {
  // The caller cannot tell this failure from an application that is not running.
  return forward({Op::RunningApplications, {}}, std::vector<RunningApp>{},
                 [&] { return ForwardingPlatform::runningApplications(bundleId); });
}

std::optional<RunningApp> FaultingPlatform::frontmostApplication() {
  return forward({Op::FrontmostApplication, {}}, std::optional<RunningApp>{},
                 [&] { return ForwardingPlatform::frontmostApplication(); });
}

std::optional<RunningApp> FaultingPlatform::application(Pid pid) {
  return forward({Op::Application, {}}, std::optional<RunningApp>{},
                 [&] { return ForwardingPlatform::application(pid); });
}

bool FaultingPlatform::activate(Pid pid, uint32_t options) {
  return forward({Op::Activate, {}}, false,
                 [&] { return ForwardingPlatform::activate(pid, options); });
}

bool FaultingPlatform::unhide(Pid pid) {
  return forward({Op::Unhide, {}}, false, [&] { return ForwardingPlatform::unhide(pid); });
}

bool FaultingPlatform::yieldActivation(Pid from, Pid to) {
  return forward({Op::YieldActivation, {}}, false,
                 [&] { return ForwardingPlatform::yieldActivation(from, to); });
}

bool FaultingPlatform::activateFrom(Pid pid, Pid from, uint32_t options) {
  return forward({Op::ActivateFrom, {}}, false,
                 [&] { return ForwardingPlatform::activateFrom(pid, from, options); });
}

std::optional<std::string> FaultingPlatform::openWithArguments(
    const std::vector<std::string>& args) {
  // Here a filled optional is the failure: it holds the message to report.
  return forward({Op::OpenWithArguments, {}},
                 std::optional<std::string>("The application could not be started."),
                 [&] { return ForwardingPlatform::openWithArguments(args); });
}

std::optional<RunningApp> FaultingPlatform::currentApplication() {
  return forward({Op::CurrentApplication, {}}, std::optional<RunningApp>{},
                 [&] { return ForwardingPlatform::currentApplication(); });
}

// --- Input and pasteboard.

bool FaultingPlatform::postKeyEvents(const std::vector<KeyEvent>& events, std::optional<Pid> pid) {
  // fails stands to the left of || so that it runs for every event; the other way round, counting
  // would stop at the first failure. With n = 1 and a key's down and up, the down fails, the up is
  // still counted as request 2, and neither is posted.
  bool failed = false;
  for (const auto& event : events)
    failed = fails({Op::PostKey, std::to_string(event.keyCode) + (event.down ? " down" : " up")}) ||
             failed;
  return !failed && ForwardingPlatform::postKeyEvents(events, pid);
}

bool FaultingPlatform::postMouseEvents(const std::vector<MouseEvent>& events) {
  // The batch is posted whole or not at all. If a move, a press and a release are sent with n = 3,
  // the failed release holds back the press too, so no button is left down.
  bool failed = false;
  // Moving the pointer is not acting on anything; a press or release is.
  for (const auto& event : events)
    failed = fails({Op::PostMouse, event.type == MouseType::Moved ? "moved" : "button"}) || failed;
  return !failed && ForwardingPlatform::postMouseEvents(events);
}

std::optional<Point> FaultingPlatform::pointerLocation() {
  return forward({Op::PointerLocation, {}}, std::optional<Point>{},
                 [&] { return ForwardingPlatform::pointerLocation(); });
}

int64_t FaultingPlatform::pasteboardChangeCount() {
  // -1 cannot be mistaken for a count of the desktop's Pasteboard, which starts at 1 and rises.
  return forward({Op::PasteboardChangeCount, {}}, int64_t{-1},
                 [&] { return ForwardingPlatform::pasteboardChangeCount(); });
}

std::vector<PasteboardItem> FaultingPlatform::pasteboardItems() {
  // An empty list also stands for an empty pasteboard; failedPasteboardRequest lets a test tell
  // the two apart.
  return forward({Op::PasteboardItems, {}}, std::vector<PasteboardItem>{},
                 [&] { return ForwardingPlatform::pasteboardItems(); });
}

int64_t FaultingPlatform::clearPasteboard() {
  // The items stay in place and the change count does not move, since the inner platform is not
  // called.
  return forward({Op::ClearPasteboard, {}}, int64_t{-1},
                 [&] { return ForwardingPlatform::clearPasteboard(); });
}

bool FaultingPlatform::writePasteboard(const std::vector<PasteboardItem>& items) {
  // The same answer as Pasteboard::write gives while it refuses writes, and likewise nothing is
  // written.
  return forward({Op::WritePasteboard, {}}, false,
                 [&] { return ForwardingPlatform::writePasteboard(items); });
}

int32_t FaultingPlatform::checkSignature(Pid pid, const std::string& requirement) {
  // Answers a fixed status, whatever code the rule carries, because that code is meant for
  // accessibility requests.
  return forward({Op::CheckSignature, {}}, kNoSuchCode,
                 [&] { return ForwardingPlatform::checkSignature(pid, requirement); });
}

}  // namespace simdesk
