/*
 * Stands in front of another platform and makes chosen requests fail, to see how a client copes.
 * Each request first goes through fails(), which counts it and decides by the rule whether it is
 * answered here with a failure or passed on to inner_. Elements change owner on the way: down()
 * for those going in, up() for those coming out, so the client sees only elements of this object.
 * setRule begins a new run, and the getters then tell what happened in it. The counts and records
 * are kept under mutex_, which is not held during the call to inner_.
 */
#include "simdesk/request_faults.h"

#include "simdesk/requirement.h"

namespace simdesk {

using namespace platform;

// Clears the records too, so the rule's n counts from this call. Without a rule requests are still
// counted, but none fails.
void FaultingPlatform::setRule(std::optional<RequestFault> rule) {
  std::lock_guard lock(mutex_);
  rule_ = rule;
  count_ = 0;
  injected_ = false;
  firstFailedCheck_.clear();
  actsAfterFailedCheck_.clear();
  failedPasteboardRequest_ = false;
}

int FaultingPlatform::requests() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool FaultingPlatform::injected() const {
  std::lock_guard lock(mutex_);
  return injected_;
}

// Returns a copy made under the lock, so the caller can read it while further requests come in.
std::vector<std::string> FaultingPlatform::actsAfterFailedCheck() const {
  std::lock_guard lock(mutex_);
  return actsAfterFailedCheck_;
}

bool FaultingPlatform::failedPasteboardRequest() const {
  std::lock_guard lock(mutex_);
  return failedPasteboardRequest_;
}

std::string FaultingPlatform::firstFailedCheck() const {
  std::lock_guard lock(mutex_);
  return firstFailedCheck_;
}

bool FaultingPlatform::fails(const std::string& what, Kind kind) {
  std::lock_guard lock(mutex_);
  // Counted before the rule is looked at, so the first request is number 1.
  ++count_;
  // An act is recorded once an earlier check has failed, whether or not the act itself then goes
  // through. Preparing requests are not recorded.
  if (kind == Kind::Act && !firstFailedCheck_.empty()) actsAfterFailedCheck_.push_back(what);
  if (!rule_) return false;
  // With n = 3, an onward rule fails requests 3, 4, 5 and so on; otherwise only the third fails.
  bool fail = rule_->onward ? count_ >= rule_->n : count_ == rule_->n;
  // Later failed checks don't replace the first, which is the one that acts are held against.
  if (fail && kind == Kind::Check && firstFailedCheck_.empty()) firstFailedCheck_ = what;
  if (fail) injected_ = true;
  return fail;
}

Element FaultingPlatform::down(const Element& e) const {
  if (e.owner != this) return Element{};  // another platform's element is illegal here
  return Element{&inner_, e.pid, e.id};
}

// An invalid element is returned unchanged, so that it doesn't gain an owner and look like a real
// one.
Element FaultingPlatform::up(const Element& e) {
  if (!e.valid()) return e;
  return Element{this, e.pid, e.id};
}

Value FaultingPlatform::up(const Value& v) {
  if (auto* e = v.as<Element>()) return Value(up(*e));
  if (auto* list = v.as<Value::List>()) {
    Value::List out;
    out.reserve(list->size());
    // Calls itself for each item, so elements in lists within lists are converted too.
    for (const auto& item : *list) out.push_back(up(item));
    return Value(std::move(out));
  }
  return v;
}

// --- Accessibility: a failed request answers the rule's code.

bool FaultingPlatform::isProcessTrusted() {
  if (fails("isProcessTrusted")) return false;
  return inner_.isProcessTrusted();
}

AXError FaultingPlatform::setMessagingTimeout(const Element& e, double seconds) {
  if (fails("setMessagingTimeout", Kind::Prepare)) return rule_->code;
  return inner_.setMessagingTimeout(down(e), seconds);
}

AXResult<Value> FaultingPlatform::copyAttribute(const Element& e, const std::string& name) {
  // The attribute name is part of the text, so the records tell which read failed.
  if (fails("copyAttribute " + name)) return {rule_->code, {}};
  auto r = inner_.copyAttribute(down(e), name);
  // The inner error is passed on together with whatever value came with it.
  return {r.error, up(r.value)};
}

AXResult<Value::List> FaultingPlatform::copyAttributes(const Element& e,
                                                       const std::vector<std::string>& names) {
  if (fails("copyAttributes")) return {rule_->code, {}};
  auto r = inner_.copyAttributes(down(e), names);
  Value::List out;
  out.reserve(r.value.size());
  for (const auto& v : r.value) out.push_back(up(v));
  return {r.error, std::move(out)};
}

AXError FaultingPlatform::setAttribute(const Element& e, const std::string& name,
                                       const Value& value) {
  // Writing these counts as preparing, so doing it after a failed check isn't recorded as an act.
  // Any other attribute is an act.
  bool preparing = name == "AXManualAccessibility" || name == "AXEnhancedUserInterface" ||
                   name == "AXMinimized" || name == "AXMain" || name == "AXFrontmost";
  if (fails("setAttribute " + name, preparing ? Kind::Prepare : Kind::Act)) return rule_->code;
  // A value written may hold elements of this side.
  Value written = value;
  if (auto* el = value.as<Element>()) written = Value(down(*el));
  return inner_.setAttribute(down(e), name, written);
}

AXError FaultingPlatform::performAction(const Element& e, const std::string& action) {
  // Raising is preparation, like activating an app; every other action counts as an act.
  if (fails("performAction " + action, action == "AXRaise" ? Kind::Prepare : Kind::Act))
    return rule_->code;
  return inner_.performAction(down(e), action);
}

AXResult<std::vector<std::string>> FaultingPlatform::actionNames(const Element& e) {
  if (fails("actionNames")) return {rule_->code, {}};
  return inner_.actionNames(down(e));
}

AXResult<Element> FaultingPlatform::elementAtPosition(const Element& e, Point at) {
  if (fails("elementAtPosition")) return {rule_->code, {}};
  auto r = inner_.elementAtPosition(down(e), at);
  return {r.error, up(r.value)};
}

// --- Applications: a failed request answers as a desktop that could not do it.

std::vector<RunningApp> FaultingPlatform::runningApplications(const std::string& bundleId) {
  // The same answer as when no such app is running, so a client can't tell the two apart.
  if (fails("runningApplications")) return {};
  return inner_.runningApplications(bundleId);
}

std::optional<RunningApp> FaultingPlatform::frontmostApplication() {
  if (fails("frontmostApplication")) return std::nullopt;
  return inner_.frontmostApplication();
}

std::optional<RunningApp> FaultingPlatform::application(Pid pid) {
  if (fails("application")) return std::nullopt;
  return inner_.application(pid);
}

bool FaultingPlatform::activate(Pid pid, uint32_t options) {
  if (fails("activate", Kind::Prepare)) return false;
  return inner_.activate(pid, options);
}

bool FaultingPlatform::unhide(Pid pid) {
  if (fails("unhide", Kind::Prepare)) return false;
  return inner_.unhide(pid);
}

bool FaultingPlatform::yieldActivation(Pid from, Pid to) {
  if (fails("yieldActivation", Kind::Prepare)) return false;
  return inner_.yieldActivation(from, to);
}

bool FaultingPlatform::activateFrom(Pid pid, Pid from, uint32_t options) {
  if (fails("activateFrom", Kind::Prepare)) return false;
  return inner_.activateFrom(pid, from, options);
}

std::optional<std::string> FaultingPlatform::openWithArguments(
    const std::vector<std::string>& args) {
  // Failure is a text here, so a failed request returns a message where others return false or
  // nothing.
  if (fails("openWithArguments", Kind::Prepare))
    return std::string("The application could not be started.");
  return inner_.openWithArguments(args);
}

std::optional<RunningApp> FaultingPlatform::currentApplication() {
  if (fails("currentApplication")) return std::nullopt;
  return inner_.currentApplication();
}

// --- Input and pasteboard.

bool FaultingPlatform::postKey(const KeyEvent& event, std::optional<Pid> pid) {
  // Press and release are separate requests with their own numbers, so a rule can let a key go
  // down and fail its release.
  if (fails("postKey " + std::to_string(event.keyCode) + (event.down ? " down" : " up"), Kind::Act))
    return false;
  return inner_.postKey(event, pid);
}

bool FaultingPlatform::postMouse(const MouseEvent& event) {
  // Moving the pointer is not acting on anything; a press or release is.
  if (fails(event.type == MouseType::Moved ? "postMouse moved" : "postMouse button",
            event.type == MouseType::Moved ? Kind::Prepare : Kind::Act))
    return false;
  return inner_.postMouse(event);
}

Point FaultingPlatform::pointerLocation() {
  if (fails("pointerLocation")) return {};
  return inner_.pointerLocation();
}

int64_t FaultingPlatform::pasteboardChangeCount() {
  if (fails("pasteboardChangeCount")) {
    // fails() has released mutex_ by now, so it can be taken again here. Setting the flag inside
    // fails() would need it to know which requests concern the pasteboard.
    std::lock_guard lock(mutex_);
    failedPasteboardRequest_ = true;
    return -1;
  }
  return inner_.pasteboardChangeCount();
}

std::vector<PasteboardItem> FaultingPlatform::pasteboardItems() {
  if (fails("pasteboardItems")) {
    std::lock_guard lock(mutex_);
    failedPasteboardRequest_ = true;
    return {};
  }
  return inner_.pasteboardItems();
}

int64_t FaultingPlatform::clearPasteboard() {
  // The inner pasteboard isn't touched: its items stay.
  if (fails("clearPasteboard", Kind::Prepare)) {
    std::lock_guard lock(mutex_);
    failedPasteboardRequest_ = true;
    return -1;
  }
  return inner_.clearPasteboard();
}

bool FaultingPlatform::writePasteboard(const std::vector<PasteboardItem>& items) {
  if (fails("writePasteboard", Kind::Prepare)) {
    std::lock_guard lock(mutex_);
    failedPasteboardRequest_ = true;
    return false;
  }
  return inner_.writePasteboard(items);
}

int32_t FaultingPlatform::checkSignature(Pid pid, const std::string& requirement) {
  // The result isn't an AXError, so the rule's code isn't used; the answer is that of a process
  // with no such code.
  if (fails("checkSignature")) return kNoSuchCode;
  return inner_.checkSignature(pid, requirement);
}

}  // namespace simdesk
