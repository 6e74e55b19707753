// Requests of one tool against the desktop: accessibility, applications, input, pasteboard,
// signatures and the clock. Every request is logged with its answer.
#include "simdesk/tool_platform.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/bundle.h"
#include "simdesk/requirement.h"
#include "simdesk/writable.h"

namespace simdesk {
namespace {

using platform::AXResult;
using platform::ErrorSlot;
using namespace platform;  // the error codes
using platform::sim::Op;

// The faults of a request's target: its node's, its application's, none for the system-wide
// element (which has neither).
const std::vector<Fault>& faultsOf(const Node* node, const App* app) {
  static const std::vector<Fault> none;
  // The node's faults win over the application's: a request to a node never meets a fault set on
  // its app. The shared empty list lets the result be a reference in the last case too.
  return node ? node->faults : app ? app->faults : none;
}

// The first fault in list order that fits is the answer, so a fault with an empty name, which fits
// every name of that operation, hides a named one placed after it. The pointer points into the
// list and lives only as long as the list does.
const Fault* faultFor(const std::vector<Fault>& faults, Fault::Op op, const std::string& name) {
  for (const auto& f : faults)
    if (f.op == op && (f.name.empty() || f.name == name)) return &f;
  return nullptr;
}

// An Electron editor's rendering: an empty paragraph reads as U+200B, a trailing space as
// U+00A0.
std::string electronText(const std::string& text) {
  // Worked through: "a\n\nb " becomes "a", a newline, U+200B, a newline, "b" and U+00A0. An empty
  // text is one empty line and so reads as U+200B alone, and a final newline is followed by
  // U+200B.
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    out += line.empty() ? "\xE2\x80\x8B" : line;
    if (end == std::string::npos) break;
    out += '\n';
    start = end + 1;
  }
  // Done once after the loop, so only the very last space of the whole text changes; spaces that
  // end earlier lines, or stand before the last one, stay plain.
  if (out.ends_with(' ')) out.replace(out.size() - 1, 1, "\xC2\xA0");
  return out;
}

// Gives the default title of an app: "/Applications/WorkBuddy.app" becomes "WorkBuddy". A name
// that is just ".app" is kept, since cutting it would leave nothing.
std::string bundleName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  if (name.size() > 4 && name.ends_with(".app")) name.resize(name.size() - 4);
  return name;
}

std::string joined(const std::vector<std::string>& parts) {
  // One byte a part is counted for the commas, one more than is needed: {"a", "bc"} reserves 5 and
  // fills 4 with "a,bc".
  size_t size = parts.size();
  for (const auto& p : parts) size += p.size();
  std::string out;
  out.reserve(size);
  for (const auto& p : parts) {
    // Compares addresses, not texts, so a later part equal to the first still gets its comma. With
    // no parts the loop body never runs and front() is not called on an empty vector.
    if (&p != &parts.front()) out += ',';
    out += p;
  }
  return out;
}

// The answer code of a request's answer, and the answer of a request that failed with `code`.
AXError codeOf(AXError code) {
  return code;
}
template <class T>
AXError codeOf(const AXResult<T>& r) {
  return r.error;
}
// With codeOf above, this lets onElement treat a bare code and a result with a value alike. A
// failed result carries the code and a default value.
template <class Answer>
Answer failed(AXError code) {
  if constexpr (std::is_same_v<Answer, AXError>) {
    return code;
  } else {
    Answer a{};
    a.error = code;
    return a;
  }
}

}  // namespace

// The time-out set for this process if there is one, else this tool's default. It is the cost
// charged when an application is unresponsive or a fault answers late.
double ToolPlatform::timeoutFor(Pid pid) const {
  auto it = settings_.timeouts.find(pid);
  return it == settings_.timeouts.end() ? settings_.defaultTimeout : it->second;
}

// Charges the caller for a request's duration. A cost of zero or less returns at once, without
// running any timers that are due.
void ToolPlatform::pay(double cost) {
  if (cost <= 0) return;
  // On the real clock the thread sleeps before it takes the lock, so other threads can use the
  // desktop meanwhile; whatever came due during the sleep is run afterwards. On the virtual clock
  // no thread sleeps: the time is passed under the lock.
  if (s_.clock.mode() == ClockMode::Real) {
    std::this_thread::sleep_for(std::chrono::duration<double>(cost));
    Guard lock(s_.mutex);
    s_.clock.runDue(s_.clock.now());
    return;
  }
  Guard lock(s_.mutex);
  s_.clock.passTime(cost);
}

// The frame of nearly every request. Under one hold of the lock, `work` computes the answer and
// fills in `r` for the log, the entry is recorded, and then `r.then` runs the consequences, so the
// entries they cause follow the request's own. The cost is paid last, after the lock is released,
// and only then does the caller get its answer. `work` may change `r.cost`. The answer type must
// be default-constructible.
template <class Work>
auto ToolPlatform::serve(Op op, double cost, Work work) {
  Request r;
  r.cost = cost;
  decltype(work(r)) answer;
  {
    Guard lock(s_.mutex);
    s_.clock.touch();
    answer = work(r);
    s_.record(tool_, platform::sim::rowOf(op).name, r.pid, r.node, r.name, r.code,
              std::move(r.value), std::move(r.items));
    if (r.then) r.then();
  }
  pay(r.cost);
  return answer;
}

// The form of `serve` for requests made to an element. It resolves the element first and calls
// `work` only if that succeeds; otherwise the resolving code becomes the answer. In both cases the
// code is logged, so `work` need not set `r.code`: a value set there is overwritten.
template <class Answer, class Work>
Answer ToolPlatform::onElement(Op op, const Element& e, Request request, Work work) {
  return serve(op, s_.latency.accessibility, [&](Request& r) {
    // The move below replaces the whole request, its cost included, so the latency given by
    // `serve` is kept aside and put back. `resolve` or `work` may then raise it to a time-out.
    const double latency = r.cost;
    r = std::move(request);
    r.cost = latency;
    Target t;
    Answer answer{};
    AXError code = resolve(e, t, r.cost);
    if (code == kAXErrorSuccess) {
      answer = work(t, r);
      code = codeOf(answer);
    } else {
      answer = failed<Answer>(code);
    }
    r.code = code;
    return answer;
  });
}

// Fills in the target and says whether the element can be asked. On success there are three cases:
// neither app nor node (system-wide element), app only (application element), or both. Code that
// uses `t.app` or `t.node` must allow for the missing ones.
AXError ToolPlatform::resolve(const Element& e, Target& t, double& cost) {
  // Pid 0 with id 0 is the system-wide element. It returns before the check for an unresponsive
  // app, so a hung application does not block it.
  if (e.pid == 0) return e.id == 0 ? kAXErrorSuccess : kAXErrorIllegalArgument;
  t.app = s_.model.running(e.pid);
  if (!t.app) return kAXErrorInvalidUIElement;
  // An unresponsive app costs the caller the full time-out, whatever the request, and comes before
  // the node is looked up: even a stale element of such an app answers "cannot complete" and not
  // "invalid".
  if (t.app->unresponsive) {
    cost = timeoutFor(e.pid);
    return kAXErrorCannotComplete;
  }
  if (e.id == 0) return kAXErrorSuccess;
  t.node = s_.model.node(e.id);
  // An id alone is not enough: the node must belong to the element's process and be exposed at
  // this moment. An element obtained earlier therefore turns invalid once its node is gone or no
  // longer exposed.
  if (!t.node || t.node->pid != e.pid || !s_.model.exposed(*t.node))
    return kAXErrorInvalidUIElement;
  return kAXErrorSuccess;
}

bool ToolPlatform::isProcessTrusted() {
  return serve(Op::IsProcessTrusted, 0, [&](Request& r) {
    // A tool is trusted unless it is listed as untrusted.
    bool trusted = !s_.untrusted.count(tool_);
    r.name = trusted ? "true" : "false";
    return trusted;
  });
}

AXError ToolPlatform::setMessagingTimeout(const Element& e, double seconds) {
  return serve(Op::SetMessagingTimeout, 0, [&](Request& r) {
    r.pid = e.pid;
    r.name = std::to_string(seconds);
    // Set on any element of a process, it applies to that process. A time-out that is not a
    // finite number of seconds would stop the virtual clock or fire every timer at once.
    if (!(seconds >= 0) || !std::isfinite(seconds) || (e.pid == 0 && e.id != 0))
      r.code = kAXErrorIllegalArgument;
    else if (e.pid == 0)
      settings_.defaultTimeout = seconds == 0 ? 6.0 : seconds;
    else if (seconds == 0)
      settings_.timeouts.erase(e.pid);
    else
      settings_.timeouts[e.pid] = seconds;
    return static_cast<AXError>(r.code);
  });
}

// Reads that belong to no single application. The focused element is that of the front
// application, and is "no value" if there is no running front app or its focus is not exposed.
AXResult<Value> ToolPlatform::readSystemWide(const std::string& name) {
  if (name == "AXRole") return {kAXErrorSuccess, Value("AXSystemWide")};
  if (name == "AXFocusedApplication") {
    if (!s_.model.front) return {kAXErrorNoValue, {}};
    return {kAXErrorSuccess, handle(*s_.model.front, 0)};
  }
  if (name == "AXFocusedUIElement") {
    App* a = s_.model.front ? s_.model.running(*s_.model.front) : nullptr;
    const Node* f = a ? s_.model.node(a->focus) : nullptr;
    if (!f || !s_.model.exposed(*f)) return {kAXErrorNoValue, {}};
    return {kAXErrorSuccess, handle(f->pid, f->id)};
  }
  return {kAXErrorAttributeUnsupported, {}};
}

// Order matters here: a read fault comes first, then the attributes the scene gives the app, then
// the computed ones. A scene can thus override even AXRole or AXTitle, and an attribute it sets to
// empty answers "no value" without falling back to the computed one.
AXResult<Value> ToolPlatform::readApp(const App& a, const std::string& name) {
  if (auto f = faultFor(a.faults, Fault::Op::Read, name)) return {f->code, {}};
  const AppSpec& spec = s_.model.specOf(a);
  for (const auto& [n, v] : spec.attrs)
    if (n == name) {
      if (v.empty()) return {kAXErrorNoValue, {}};
      return {kAXErrorSuccess, withOwner(v, this)};
    }
  if (name == "AXRole") return {kAXErrorSuccess, Value("AXApplication")};
  if (name == "AXTitle")
    return {kAXErrorSuccess, Value(bundleName(s_.model.installed[a.installed].bundlePath))};
  if (name == "AXChildren" || name == "AXWindows") {
    Value::List list;
    // Hidden windows are left out, as are hidden menus below, so a window appears in the list once
    // it is shown.
    for (NodeId w : a.windows)
      if (const Node* n = s_.model.node(w); n && !n->hidden) list.push_back(handle(a.pid, w));
    if (name == "AXChildren")  // open menus are children of the app, not windows
      for (NodeId m : a.menus)
        if (const Node* n = s_.model.node(m); n && !n->hidden) list.push_back(handle(a.pid, m));
    return {kAXErrorSuccess, list};
  }
  if (name == "AXFocusedWindow" || name == "AXMainWindow") {
    NodeId w = name == "AXMainWindow" ? s_.model.mainWindow(a) : s_.model.focusedWindow(a);
    if (!w) return {kAXErrorNoValue, {}};
    return {kAXErrorSuccess, handle(a.pid, w)};
  }
  if (name == "AXFocusedUIElement") {
    const Node* f = s_.model.node(a.focus);
    if (!f || !s_.model.exposed(*f)) return {kAXErrorNoValue, {}};
    return {kAXErrorSuccess, handle(a.pid, f->id)};
  }
  if (name == "AXManualAccessibility" || name == "AXEnhancedUserInterface")
    return {kAXErrorSuccess, Value(a.manualAccessibility)};
  if (name == "AXFrontmost") return {kAXErrorSuccess, Value(s_.model.front == a.pid)};
  if (name == "AXHidden") return {kAXErrorSuccess, Value(a.hidden)};
  return {kAXErrorAttributeUnsupported, {}};
}

// Dispatches by target: system-wide, application, then node. For a node the order is the reverse
// of an application's: role, parent, children, focus and window are computed from the model before
// the node's own attributes are looked at, so a scene's attribute of the same name has no effect
// on them. Called with the lock held, from within a request.
AXResult<Value> ToolPlatform::read(const Element& e, const Target& t, const std::string& name) {
  if (e.pid == 0) return readSystemWide(name);
  if (!t.node) return readApp(*t.app, name);
  const Node& n = *t.node;
  if (auto f = faultFor(n.faults, Fault::Op::Read, name)) return {f->code, {}};
  bool isWindow = s_.model.isWindow(n);
  if (name == "AXRole") return {kAXErrorSuccess, Value(n.role)};
  // A parent id of 0 yields the application element, as id 0 with a pid names the app itself.
  if (name == "AXParent") return {kAXErrorSuccess, handle(n.pid, n.parent)};
  if (name == "AXChildren") {
    Value::List list;
    for (NodeId c : s_.model.shownChildren(n)) list.push_back(handle(n.pid, c));
    return {kAXErrorSuccess, list};
  }
  // "Focused" means two things: for a window, that it is the app's focused window; for another
  // node, that it is the app's focus. AXMain is computed for windows only; on other nodes it is an
  // ordinary attribute.
  if (name == "AXFocused" || (isWindow && name == "AXMain")) {
    bool on = !isWindow             ? t.app->focus == n.id
              : name == "AXFocused" ? s_.model.focusedWindow(*t.app) == n.id
                                    : s_.model.mainWindow(*t.app) == n.id;
    return {kAXErrorSuccess, Value(on)};
  }
  if (name == "AXWindow" && !isWindow) {
    NodeId w = s_.model.windowOf(n);
    const Node* root = s_.model.node(w);
    if (root && root->appMenu) return {kAXErrorAttributeUnsupported, {}};  // in no window
    return {kAXErrorSuccess, handle(n.pid, w)};
  }
  if (const Value* v = n.attr(name)) {
    if (v->empty()) return {kAXErrorNoValue, {}};
    // Only text values are rendered in the editor's way; a value of another type goes out as it
    // is. The stored value is not changed, so the tool reads back a text that can differ from the
    // one in the model.
    if (n.electron && name == "AXValue" && v->as<std::string>())
      return {kAXErrorSuccess, Value(electronText(*v->as<std::string>()))};
    return {kAXErrorSuccess, withOwner(*v, this)};
  }
  if (isWindow && name == "AXMinimized") return {kAXErrorSuccess, Value(false)};
  return {kAXErrorAttributeUnsupported, {}};
}

AXResult<Value> ToolPlatform::copyAttribute(const Element& e, const std::string& name) {
  return onElement<AXResult<Value>>(Op::CopyAttribute, e, {e.pid, e.id, name},
                                    [&](const Target& t, Request&) { return read(e, t, name); });
}

AXResult<Value::List> ToolPlatform::copyAttributes(const Element& e,
                                                   const std::vector<std::string>& names) {
  return onElement<AXResult<Value::List>>(
      Op::CopyAttributes, e, {e.pid, e.id, joined(names)}, [&](const Target& t, Request&) {
        // The whole request succeeds once the element resolves. A single attribute's failure takes
        // that attribute's place in the list as an ErrorSlot, so the result has the length and
        // order of `names`: asking for a role and an unsupported attribute gives two entries, the
        // role and an error.
        AXResult<Value::List> r{kAXErrorSuccess, {}};
        r.value.reserve(names.size());
        for (const auto& name : names) {
          auto one = read(e, t, name);
          r.value.push_back(one.ok() ? std::move(one.value) : Value(ErrorSlot{one.error}));
        }
        return r;
      });
}

AXError ToolPlatform::setAttribute(const Element& e, const std::string& name, const Value& value) {
  Request logged{e.pid, e.id, name};
  // The entry's copy is made with no owner, unlike the values a read hands out, which are given
  // this tool as theirs.
  logged.value = withOwner(value, nullptr);
  return onElement<AXError>(
      Op::SetAttribute, e, std::move(logged), [&](const Target& t, Request& r) -> AXError {
        // Must stay ahead of the write. `serve` records the entry only after this work returns,
        // and by then the screen has already changed.
        s_.aboutToAct();  // the write comes before its entry
        if (e.pid == 0) return kAXErrorAttributeUnsupported;
        const Fault* fault = faultFor(faultsOf(t.node, t.app), Fault::Op::Write, name);
        // A fault that does not act answers at once and leaves the element untouched. One that
        // acts lets the write go through, and its own code replaces that of the write.
        if (fault && !fault->acts) return fault->code;
        AXError code = write(e, t, name, value);
        if (!fault) return code;
        // Written, but answered late and with the fault's code.
        r.cost = timeoutFor(e.pid);
        return fault->code;
      });
}

AXError ToolPlatform::write(const Element& e, const Target& t, const std::string& name,
                            const Value& value) {
  // The rules decide first; a result from them, good or bad, is final. What follows only picks the
  // error for an attribute no rule covers, by trying to read it. The system-wide element must not
  // get here, as `t.app` is dereferenced.
  if (auto code = writeByRule(Write{s_, *t.app, t.node, value, tool_}, name)) return *code;
  // Another attribute the element has is not writable; one it does not have is unsupported.
  AXError present = t.node ? read(e, t, name).error : readApp(*t.app, name).error;
  return present == kAXErrorAttributeUnsupported ? kAXErrorAttributeUnsupported : kAXErrorFailure;
}

AXError ToolPlatform::performAction(const Element& e, const std::string& action) {
  return onElement<AXError>(
      Op::PerformAction, e, {e.pid, e.id, action}, [&](const Target& t, Request& r) -> AXError {
        if (!t.app) return kAXErrorActionUnsupported;  // the system-wide element has no actions
        const Fault* fault = faultFor(faultsOf(t.node, t.app), Fault::Op::Action, action);
        // Checked before the action list, so such a fault answers even for an action the node does
        // not offer. A fault that acts still needs a node that has the action. An application
        // element without a fault always answers "unsupported".
        if (fault && !fault->acts) return fault->code;
        if (!t.node || std::find(t.node->actions.begin(), t.node->actions.end(), action) ==
                           t.node->actions.end())
          return kAXErrorActionUnsupported;
        // Logged first: the action's reactions may remove the node.
        r.then = [this, app = t.app, node = t.node, action] { act(*app, *node, action); };
        if (!fault) return kAXErrorSuccess;
        // It acts, and its answer comes after the caller's time-out.
        r.cost = timeoutFor(e.pid);
        return fault->code;
      });
}

// Carries out an action already answered and logged, still under the lock of that request. Nothing
// is reported back from here: the tool sees the effect only by reading again.
void ToolPlatform::act(App& a, Node& n, const std::string& action) {
  // A disabled control takes the action and does nothing.
  if (const Value* enabled = n.attr("AXEnabled");
      enabled && enabled->as<bool>() && !*enabled->as<bool>())
    return;
  // Copied because focusing, pressing or firing a trigger can run reactions that remove the node;
  // `n` must not be used after the first of these calls.
  const NodeId id = n.id;
  const Pid pid = n.pid;
  if (action == "AXPress") {
    // A text element takes the focus before the press, so the reactions to the press find it
    // focused.
    if (isTextRole(n.role)) s_.focusNode(id, tool_);
    return s_.press(pid, id, tool_);
  }
  // The window is raised before its trigger fires, so reactions see the new order. For an element
  // that is no window only the trigger fires.
  if (action == "AXRaise" && s_.model.isWindow(n)) s_.model.raiseWindow(a, id);
  // An action without a trigger of its own falls under Trigger::Action, with its name passed along
  // to tell such actions apart.
  Trigger trig = action == "AXShowMenu"          ? Trigger::ShowMenu
                 : action == "AXCancel"          ? Trigger::Cancel
                 : action == "AXRaise"           ? Trigger::Raise
                 : action == "AXScrollToVisible" ? Trigger::ScrollToVisible
                                                 : Trigger::Action;
  s_.fireTrigger(pid, id, trig, action, tool_);
}

AXResult<std::vector<std::string>> ToolPlatform::actionNames(const Element& e) {
  return onElement<AXResult<std::vector<std::string>>>(
      Op::ActionNames, e, {e.pid, e.id, {}}, [&](const Target& t, Request&) {
        AXResult<std::vector<std::string>> r{kAXErrorSuccess, {}};
        // An application or the system-wide element succeeds with an empty list.
        if (t.node) r.value = t.node->actions;
        return r;
      });
}

AXResult<Element> ToolPlatform::elementAtPosition(const Element& e, Point at) {
  char where[64];
  std::snprintf(where, sizeof where, "%g,%g", at.x, at.y);
  // Logged with the element found.
  return onElement<AXResult<Element>>(
      Op::ElementAtPosition, e, {e.pid, 0, where},
      [&](const Target&, Request& r) -> AXResult<Element> {
        // Only the element's process matters: it limits the search to that app, while the
        // system-wide element searches all of them.
        auto found = s_.model.hit(e.pid ? std::optional<Pid>(e.pid) : std::nullopt, at);
        if (!found) return {kAXErrorNoValue, {}};
        // `resolve` checked only the app the caller named. A system-wide search can land in an app
        // that is unresponsive, and must then wait that app's time-out. The entry keeps the pid
        // and node it started with.
        if (s_.model.app(found->first)->unresponsive) {
          r.cost = timeoutFor(found->first);
          return {kAXErrorCannotComplete, {}};
        }
        r.pid = found->first;
        r.node = found->second;
        return {kAXErrorSuccess, handle(found->first, found->second)};
      });
}

// Returns an optional, though it always has a value, so that callers can pair it with nullopt in
// one conditional expression.
std::optional<platform::RunningApp> ToolPlatform::describe(const App& a) const {
  platform::RunningApp r;
  r.pid = a.pid;
  r.bundleIdentifier = s_.model.specOf(a).bundleId;
  r.bundlePath = s_.model.installed[a.installed].bundlePath;
  r.terminated = a.terminated;
  r.active = s_.model.front == a.pid;
  return r;
}

std::vector<platform::RunningApp> ToolPlatform::runningApplications(const std::string& bundleId) {
  return serve(Op::RunningApplications, 0, [&](Request& r) {
    std::vector<platform::RunningApp> out;
    for (const auto& [pid, a] : s_.model.apps)
      if (!a.terminated && s_.model.specOf(a).bundleId == bundleId) out.push_back(*describe(a));
    r.name = bundleId;
    // The entry's code is the number of applications found, not an error.
    r.code = static_cast<int32_t>(out.size());
    return out;
  });
}

std::optional<platform::RunningApp> ToolPlatform::frontmostApplication() {
  return serve(Op::FrontmostApplication, 0, [&](Request& r) {
    // A scene can let the user switch apps while this tool is polling. Only this tool's queries
    // count: with `queriesLeft` at 2 the first query still sees the old front app, and the second
    // makes the switch and already answers with the new one. The user's entry is logged before
    // that of the query.
    if (auto& pending = s_.model.switchAtFrontQuery; pending && pending->tool == tool_) {
      if (--pending->queriesLeft <= 0) {
        s_.record("user", "user.activate", pending->pid, 0, {}, 0);
        s_.model.setFront(pending->pid);
        pending.reset();
      }
    }
    r.pid = s_.model.front.value_or(0);
    const App* a = s_.model.front ? s_.model.app(*s_.model.front) : nullptr;
    return a ? describe(*a) : std::nullopt;
  });
}

std::optional<platform::RunningApp> ToolPlatform::application(Pid pid) {
  return serve(Op::Application, 0, [&](Request& r) {
    // Looked up with `app`, not `running`; the `terminated` field of the answer tells the caller
    // the state.
    const App* a = s_.model.app(pid);
    r.pid = pid;
    r.code = a ? 0 : 1;
    return a ? describe(*a) : std::nullopt;
  });
}

// The pid must be known, as the lookup is dereferenced; both callers check `running` first. True
// means the request was taken, not that the app is in front: it may refuse, or come forward later.
// With a delay of 0.5 at time 10 the switch happens at 10.5, so a tool has to ask for the front
// app to be sure.
bool ToolPlatform::activateNow(Pid pid) {
  const AppSpec& spec = s_.model.specOf(*s_.model.app(pid));
  if (spec.refusesActivation) return true;
  if (spec.activationDelay > 0)
    s_.clock.schedule(s_.clock.now() + spec.activationDelay,
                      [this, pid] { s_.model.setFront(pid); });
  else
    s_.model.setFront(pid);
  return true;
}

bool ToolPlatform::activate(Pid pid, uint32_t options) {
  return serve(Op::Activate, 0, [&](Request& r) {
    bool known = s_.model.running(pid);
    r.pid = pid;
    // The options are logged and have no effect on the result.
    r.name = std::to_string(options);
    r.code = known ? 0 : 1;
    return known && activateNow(pid);
  });
}

bool ToolPlatform::unhide(Pid pid) {
  return serve(Op::Unhide, 0, [&](Request& r) {
    App* a = s_.model.running(pid);
    r.pid = pid;
    r.code = a ? 0 : 1;
    // Clears the hidden flag only; the front application stays as it is.
    if (a) a->hidden = false;
    return a != nullptr;
  });
}

bool ToolPlatform::yieldActivation(Pid from, Pid to) {
  return serve(Op::YieldActivation, 0, [&](Request& r) {
    // Only the application the tool runs inside can yield, and only while it is active.
    auto host = s_.model.hostOf(tool_);
    bool yields = (!host || *host == from) && s_.model.front == from;
    r.pid = from;
    r.name = std::to_string(to);
    r.code = yields ? 0 : 1;
    // One successor is kept for each yielding app, so a later yield replaces the earlier one.
    if (yields) s_.model.yielded[from] = to;
    return yields;
  });
}

bool ToolPlatform::activateFrom(Pid pid, Pid from, uint32_t options) {
  return serve(Op::ActivateFrom, 0, [&](Request& r) {
    // Allowed if `from` is in front now or has yielded to this very pid. If 10 yields to 20, then
    // 20 may activate from 10 even after 10 has left the front, while 30 may not. `count` comes
    // first because operator[] would insert an entry for a pid that never yielded.
    auto& yielded = s_.model.yielded;
    bool allowed = s_.model.running(pid) &&
                   (s_.model.front == from || (yielded.count(from) && yielded[from] == pid));
    r.pid = pid;
    r.name = std::to_string(from) + " " + std::to_string(options);
    r.code = allowed ? 0 : 1;
    return allowed && activateNow(pid);
  });
}

std::optional<platform::RunningApp> ToolPlatform::currentApplication() {
  return serve(Op::CurrentApplication, 0, [&](Request& r) {
    auto host = s_.model.hostOf(tool_);
    r.pid = host.value_or(0);
    r.code = host ? 0 : 1;
    return host ? describe(*s_.model.app(*host)) : std::nullopt;
  });
}

std::optional<std::string> ToolPlatform::openWithArguments(const std::vector<std::string>& args) {
  return serve(Op::OpenWithArguments, 0, [&](Request& r) -> std::optional<std::string> {
    r.name = joined(args);
    // The starter itself cannot run: the only case that returns an error text.
    if (s_.model.openFailure) {
      r.code = -1;
      return s_.model.openFailure;
    }
    bool background = false;
    std::optional<std::string> bundle;
    std::vector<std::string> passed;
    // Options are read up to "--args"; the rest goes to the app unread. {"-g", "-a", "/X.app",
    // "--args", "-a"} gives a background start of /X.app with "-a" as its one argument. Other
    // words, and a final "-a" with no value, are skipped.
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--args") {
        passed.assign(args.begin() + static_cast<long>(i) + 1, args.end());
        break;
      }
      if (args[i] == "-g")
        background = true;
      else if (args[i] == "-a" && i + 1 < args.size())
        bundle = args[++i];
    }
    // Like /usr/bin/open: an unknown application makes the starter fail, not the start.
    std::optional<size_t> index;
    if (bundle) {
      auto wanted = platform::canonicalPath(*bundle);
      const auto& installed = s_.model.installed;
      // Paths are compared in canonical form, so two spellings of one path match. The test of
      // `wanted` keeps a path that cannot be resolved from matching an installed one that cannot
      // be either.
      for (size_t i = 0; i < installed.size(); ++i)
        if (wanted && platform::canonicalPath(installed[i].bundlePath) == wanted) index = i;
    }
    r.code = index ? 0 : 1;
    if (index) r.then = [this, i = *index, background, passed] { start(i, background, passed); };
    return std::nullopt;
  });
}

// Activates the app of that bundle when it runs, else starts it (after its launch delay).
void ToolPlatform::start(size_t index, bool background, const std::vector<std::string>& passed) {
  // An app that already runs gets no second process, and the arguments passed are not used.
  for (auto& [pid, a] : s_.model.apps)
    if (!a.terminated && a.installed == index) {
      if (!background) s_.model.setFront(pid);
      return;
    }
  // Everything is captured by value, since a delayed launch runs from the clock after this call
  // and its parameters are gone.
  auto launch = [this, index, background, passed] {
    Pid pid = s_.model.spawn(index, std::nullopt);
    s_.model.apps[pid].launchArgs = passed;
    if (!background) s_.model.setFront(pid);
    s_.record("desktop", "launched", pid, 0, s_.model.specOf(s_.model.apps[pid]).key, 0);
  };
  double delay = s_.model.installed[index].spec->launchDelay;
  if (delay > 0)
    s_.clock.schedule(s_.clock.now() + delay, launch);
  else
    launch();
}

// Every event the desktop is given can be made: each is posted, and logged, in turn.
bool ToolPlatform::postKeyEvents(const std::vector<platform::KeyEvent>& events,
                                 std::optional<Pid> pid) {
  // Each event is a request of its own with its own input latency, so timers can fire and change
  // the screen between two events of one list.
  for (const auto& event : events) postKeyEvent(event, pid);
  return true;
}

bool ToolPlatform::postMouseEvents(const std::vector<platform::MouseEvent>& events) {
  for (const auto& event : events) postMouseEvent(event);
  return true;
}

bool ToolPlatform::postKeyEvent(const platform::KeyEvent& event, std::optional<Pid> pid) {
  return serve(Op::PostKey, s_.latency.input, [&](Request& r) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%u %s flags=0x%llx", unsigned(event.keyCode),
                  event.down ? "down" : "up", static_cast<unsigned long long>(event.flags));
    // A key press of code 123 with no flags is logged as "123 down flags=0x0". The text is
    // appended outside the fixed buffer because its length has no bound.
    r.name = detail;
    if (!event.text.empty()) r.name += " text=" + event.text;
    if (pid) r.name += " to=" + std::to_string(*pid);
    // With no target process the entry names the front app, or 0 if there is none.
    r.pid = pid.value_or(s_.model.front.value_or(0));
    // The event is captured by reference. That holds only because `serve` runs `then` before it
    // returns, while the caller's event still exists; a deferred call would need a copy.
    r.then = [this, &event, pid] { s_.key(event, pid, tool_); };
    return true;
  });
}

bool ToolPlatform::postMouseEvent(const platform::MouseEvent& event) {
  return serve(Op::PostMouse, s_.latency.input, [&](Request& r) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%d %g,%g", static_cast<int>(event.type), event.at.x,
                  event.at.y);
    r.name = detail;
    // Logged with the element under the point, as the event finds it.
    if (auto under = s_.model.hit(std::nullopt, event.at)) {
      r.pid = under->first;
      r.node = under->second;
    }
    r.then = [this, &event] { s_.mouse(event, tool_); };
    return true;
  });
}

std::optional<Point> ToolPlatform::pointerLocation() {
  return serve(Op::PointerLocation, 0,
               [&](Request&) { return std::optional<Point>(s_.model.pointer); });
}

int64_t ToolPlatform::pasteboardChangeCount() {
  return serve(Op::PasteboardChangeCount, s_.latency.pasteboard,
               [&](Request&) { return s_.pasteboard.changeCount; });
}

std::vector<platform::PasteboardItem> ToolPlatform::pasteboardItems() {
  return serve(Op::PasteboardItems, s_.latency.pasteboard,
               [&](Request&) { return s_.pasteboard.items; });
}

int64_t ToolPlatform::clearPasteboard() {
  return serve(Op::ClearPasteboard, s_.latency.pasteboard,
               [&](Request&) { return s_.pasteboard.clear(); });
}

bool ToolPlatform::writePasteboard(const std::vector<platform::PasteboardItem>& items) {
  return serve(Op::WritePasteboard, s_.latency.pasteboard, [&](Request& r) {
    bool written = s_.pasteboard.write(items);
    r.name = std::to_string(items.size());
    r.code = written ? 0 : 1;
    // The items are logged whether or not the write was accepted; the code tells which.
    r.items = items;
    return written;
  });
}

int32_t ToolPlatform::checkSignature(Pid pid, const std::string& requirement) {
  return serve(Op::CheckSignature, 0, [&](Request& r) {
    const App* a = s_.model.running(pid);
    // The answer for a pid that is not running. For a running app, a requirement the scene lists
    // word for word is met outright; any other is evaluated against the app's signing data, or
    // null if it has none.
    int32_t code = kNoSuchCode;
    if (a) {
      const AppSpec& spec = s_.model.specOf(*a);
      const auto& sigs = spec.signatures;
      if (std::find(sigs.begin(), sigs.end(), requirement) != sigs.end())
        code = 0;
      else
        code = checkRequirement(spec.signing ? &*spec.signing : nullptr, requirement);
    }
    r.pid = pid;
    r.name = requirement;
    r.code = code;
    return code;
  });
}

double ToolPlatform::now() {
  // Reading the time is neither logged nor charged, so polling it leaves no trace in the log.
  Guard lock(s_.mutex);
  return s_.clock.now();
}

void ToolPlatform::wait(double seconds) {
  // The two clocks wait in different places. On the virtual clock time passes in `then`, after the
  // entry, so what the timers log comes after the wait. On the real clock the sleep is left until
  // `serve` has released the lock, and due timers run once it is over, even when `seconds` is zero
  // or less.
  bool real = serve(Op::Wait, 0, [&](Request& r) {
    r.name = std::to_string(seconds);
    if (s_.clock.mode() == ClockMode::Real) return true;
    r.then = [this, seconds] { s_.clock.passTime(seconds); };
    return false;
  });
  if (!real) return;
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  Guard lock(s_.mutex);
  s_.clock.runDue(s_.clock.now());
}

void ToolPlatform::runAfter(double seconds, std::function<void()> work) {
  // A clock request: it does not make the calling thread one that uses the desktop.
  Guard lock(s_.mutex);
  s_.record(tool_, "runAfter", 0, 0, std::to_string(seconds), 0);
  if (seconds > 0)
    s_.clock.schedule(s_.clock.now() + seconds, std::move(work), true);
  else
    s_.clock.post(std::move(work));  // due now: it runs at once, on the runner
}

void ToolPlatform::note(platform::Note kind, const std::string& text, int32_t code) {
  // Logged as the run's own entries: costless, and no request of the desktop's.
  Guard lock(s_.mutex);
  s_.record(tool_, noteOp(kind), 0, 0, text, code);
}

}  // namespace simdesk
