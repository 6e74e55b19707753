// Requests of one tool against the desktop: accessibility, applications, input, pasteboard,
// signatures and the clock. Every request is logged with its answer.
#include "simdesk/tool_platform.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/bundle.h"
#include "simdesk/requirement.h"

namespace simdesk {
namespace {

using platform::AXResult;
using platform::ErrorSlot;
using namespace platform;  // the error codes

// The faults of a request's target: its node's, its application's, none for the system-wide
// element (which has neither).
const std::vector<Fault>& faultsOf(const Node* node, const App* app) {
  static const std::vector<Fault> none;
  return node ? node->faults : app ? app->faults : none;
}

const Fault* faultFor(const std::vector<Fault>& faults, Fault::Op op, const std::string& name) {
  for (const auto& f : faults)
    if (f.op == op && (f.name.empty() || f.name == name)) return &f;
  return nullptr;
}

// An Electron editor's rendering: an empty paragraph reads as U+200B, a trailing space as
// U+00A0.
std::string electronText(const std::string& text) {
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
  if (out.ends_with(' ')) out.replace(out.size() - 1, 1, "\xC2\xA0");
  return out;
}

std::string bundleName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  if (name.size() > 4 && name.ends_with(".app")) name.resize(name.size() - 4);
  return name;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

}  // namespace

double ToolPlatform::timeoutFor(Pid pid) const {
  auto it = timeouts_.find(pid);
  return it == timeouts_.end() ? defaultTimeout_ : it->second;
}

void ToolPlatform::pay(double cost) {
  if (cost <= 0) return;
  if (s_.mode == ClockMode::Real) {
    std::this_thread::sleep_for(std::chrono::duration<double>(cost));
    Guard lock(s_.mutex);
    s_.runDue(s_.now());
    return;
  }
  Guard lock(s_.mutex);
  s_.passTime(cost);
}

AXError ToolPlatform::resolve(const Element& e, Target& t, double& cost) {
  cost = s_.latency.accessibility;
  if (e.pid == 0) return e.id == 0 ? kAXErrorSuccess : kAXErrorIllegalArgument;
  t.app = s_.running(e.pid);
  if (!t.app) return kAXErrorInvalidUIElement;
  if (t.app->unresponsive) {
    cost = timeoutFor(e.pid);
    return kAXErrorCannotComplete;
  }
  if (e.id == 0) return kAXErrorSuccess;
  t.node = s_.node(e.id);
  if (!t.node || t.node->pid != e.pid || !s_.exposed(*t.node)) return kAXErrorInvalidUIElement;
  return kAXErrorSuccess;
}

bool ToolPlatform::isProcessTrusted() {
  Call call(s_);
  bool trusted = !s_.untrusted.count(tool_);
  s_.record(tool_, "isProcessTrusted", 0, 0, trusted ? "true" : "false", 0);
  return trusted;
}

AXError ToolPlatform::setMessagingTimeout(const Element& e, double seconds) {
  Call call(s_);
  AXError code = kAXErrorSuccess;
  // Set on any element of a process, it applies to that process. A time-out that is not a
  // finite number of seconds would stop the virtual clock or fire every timer at once.
  if (!(seconds >= 0) || !std::isfinite(seconds) || (e.pid == 0 && e.id != 0)) {
    code = kAXErrorIllegalArgument;
  } else if (e.pid == 0) {
    defaultTimeout_ = seconds == 0 ? 6.0 : seconds;
  } else if (seconds == 0) {
    timeouts_.erase(e.pid);
  } else {
    timeouts_[e.pid] = seconds;
  }
  s_.record(tool_, "setMessagingTimeout", e.pid, 0, std::to_string(seconds), code);
  return code;
}

AXResult<Value> ToolPlatform::readSystemWide(const std::string& name) {
  if (name == "AXRole") return {kAXErrorSuccess, Value("AXSystemWide")};
  if (name == "AXFocusedApplication") {
    if (!s_.front) return {kAXErrorNoValue, {}};
    return {kAXErrorSuccess, handle(*s_.front, 0)};
  }
  if (name == "AXFocusedUIElement") {
    App* a = s_.front ? s_.running(*s_.front) : nullptr;
    const Node* f = a ? s_.node(a->focus) : nullptr;
    if (!f || !s_.exposed(*f)) return {kAXErrorNoValue, {}};
    return {kAXErrorSuccess, handle(f->pid, f->id)};
  }
  return {kAXErrorAttributeUnsupported, {}};
}

AXResult<Value> ToolPlatform::readApp(const App& a, const std::string& name) {
  if (auto f = faultFor(a.faults, Fault::Op::Read, name)) return {f->code, {}};
  const AppSpec& spec = s_.specOf(a);
  for (const auto& [n, v] : spec.attrs)
    if (n == name) {
      if (v.empty()) return {kAXErrorNoValue, {}};
      return {kAXErrorSuccess, withOwner(v, this)};
    }
  if (name == "AXRole") return {kAXErrorSuccess, Value("AXApplication")};
  if (name == "AXTitle")
    return {kAXErrorSuccess, Value(bundleName(s_.installed[a.installed].bundlePath))};
  if (name == "AXChildren" || name == "AXWindows") {
    Value::List list;
    for (NodeId w : a.windows)
      if (const Node* n = s_.node(w); n && !n->hidden) list.push_back(handle(a.pid, w));
    if (name == "AXChildren")  // open menus are children of the app, not windows
      for (NodeId m : a.menus)
        if (const Node* n = s_.node(m); n && !n->hidden) list.push_back(handle(a.pid, m));
    return {kAXErrorSuccess, list};
  }
  if (name == "AXFocusedWindow" || name == "AXMainWindow") {
    NodeId w = name == "AXMainWindow" ? s_.mainWindow(a) : s_.focusedWindow(a);
    if (!w) return {kAXErrorNoValue, {}};
    return {kAXErrorSuccess, handle(a.pid, w)};
  }
  if (name == "AXFocusedUIElement") {
    const Node* f = s_.node(a.focus);
    if (!f || !s_.exposed(*f)) return {kAXErrorNoValue, {}};
    return {kAXErrorSuccess, handle(a.pid, f->id)};
  }
  if (name == "AXManualAccessibility" || name == "AXEnhancedUserInterface")
    return {kAXErrorSuccess, Value(a.manualAccessibility)};
  if (name == "AXFrontmost") return {kAXErrorSuccess, Value(s_.front == a.pid)};
  if (name == "AXHidden") return {kAXErrorSuccess, Value(a.hidden)};
  return {kAXErrorAttributeUnsupported, {}};
}

AXResult<Value> ToolPlatform::read(const Element& e, const Target& t, const std::string& name) {
  if (e.pid == 0) return readSystemWide(name);
  if (!t.node) return readApp(*t.app, name);
  const Node& n = *t.node;
  if (auto f = faultFor(n.faults, Fault::Op::Read, name)) return {f->code, {}};
  bool isWindow = s_.isWindow(n);
  if (name == "AXRole") return {kAXErrorSuccess, Value(n.role)};
  if (name == "AXParent") return {kAXErrorSuccess, handle(n.pid, n.parent)};
  if (name == "AXChildren") {
    Value::List list;
    for (NodeId c : s_.shownChildren(n)) list.push_back(handle(n.pid, c));
    return {kAXErrorSuccess, list};
  }
  if (name == "AXFocused" || (isWindow && name == "AXMain")) {
    bool on = !isWindow             ? t.app->focus == n.id
              : name == "AXFocused" ? s_.focusedWindow(*t.app) == n.id
                                    : s_.mainWindow(*t.app) == n.id;
    return {kAXErrorSuccess, Value(on)};
  }
  if (name == "AXWindow" && !isWindow) {
    NodeId w = s_.windowOf(n);
    const Node* root = s_.node(w);
    if (root && root->appMenu) return {kAXErrorAttributeUnsupported, {}};  // in no window
    return {kAXErrorSuccess, handle(n.pid, w)};
  }
  if (const Value* v = n.attr(name)) {
    if (v->empty()) return {kAXErrorNoValue, {}};
    if (n.electron && name == "AXValue" && v->as<std::string>())
      return {kAXErrorSuccess, Value(electronText(*v->as<std::string>()))};
    return {kAXErrorSuccess, withOwner(*v, this)};
  }
  if (isWindow && name == "AXMinimized") return {kAXErrorSuccess, Value(false)};
  return {kAXErrorAttributeUnsupported, {}};
}

AXResult<Value> ToolPlatform::copyAttribute(const Element& e, const std::string& name) {
  double cost = 0;
  AXResult<Value> r;
  {
    Call call(s_);
    Target t;
    r.error = resolve(e, t, cost);
    if (r.error == kAXErrorSuccess) r = read(e, t, name);
    s_.record(tool_, "copyAttribute", e.pid, e.id, name, r.error);
  }
  pay(cost);
  return r;
}

AXResult<Value::List> ToolPlatform::copyAttributes(const Element& e,
                                                   const std::vector<std::string>& names) {
  double cost = 0;
  AXResult<Value::List> r;
  {
    Call call(s_);
    Target t;
    r.error = resolve(e, t, cost);
    if (r.error == kAXErrorSuccess)
      for (const auto& name : names) {
        auto one = read(e, t, name);
        r.value.push_back(one.ok() ? one.value : Value(ErrorSlot{one.error}));
      }
    s_.record(tool_, "copyAttributes", e.pid, e.id, joined(names), r.error);
  }
  pay(cost);
  return r;
}

AXError ToolPlatform::setAttribute(const Element& e, const std::string& name, const Value& value) {
  double cost = 0;
  AXError code;
  {
    Call call(s_);
    s_.aboutToAct();
    Target t;
    code = resolve(e, t, cost);
    NodeId id = e.id;
    if (code == kAXErrorSuccess) {
      const Fault* fault = nullptr;
      if (e.pid == 0) {
        code = kAXErrorAttributeUnsupported;
      } else if ((fault = faultFor(faultsOf(t.node, t.app), Fault::Op::Write, name)) &&
                 !fault->acts) {
        code = fault->code;
      } else {
        code = t.node ? writeNode(e, t, name, value) : writeApp(*t.app, name, value);
        if (fault) {  // written, but answered late and with the fault's code
          code = fault->code;
          cost = timeoutFor(e.pid);
        }
      }
    }
    s_.record(tool_, "setAttribute", e.pid, id, name, code, withOwner(value, nullptr));
  }
  pay(cost);
  return code;
}

AXError ToolPlatform::writeApp(App& a, const std::string& name, const Value& value) {
  const bool* flag = value.as<bool>();
  if (name == "AXManualAccessibility" || name == "AXEnhancedUserInterface") {
    if (!flag) return kAXErrorIllegalArgument;
    a.manualAccessibility = *flag;
    return kAXErrorSuccess;
  }
  if (name == "AXFrontmost") {
    if (!flag) return kAXErrorIllegalArgument;
    if (*flag) s_.setFront(a.pid);
    return kAXErrorSuccess;
  }
  return readApp(a, name).error == kAXErrorAttributeUnsupported ? kAXErrorAttributeUnsupported
                                                                : kAXErrorFailure;
}

AXError ToolPlatform::writeNode(const Element& e, const Target& t, const std::string& name,
                                const Value& value) {
  Node& n = *t.node;
  App& a = *t.app;
  const NodeId id = n.id;
  const bool isWindow = s_.isWindow(n);
  const bool* flag = value.as<bool>();
  if (name == "AXFocused") {
    if (!flag) return kAXErrorIllegalArgument;
    if (*flag)
      s_.focusNode(id, tool_);
    else if (a.focus == id)
      a.focus = 0;
    return kAXErrorSuccess;
  }
  if (isWindow && name == "AXMain") {
    if (!flag) return kAXErrorIllegalArgument;
    if (*flag) {
      s_.raiseWindow(a, id);
      a.main = id;
    }
    return kAXErrorSuccess;
  }
  if (isWindow && name == "AXMinimized") {
    if (!flag) return kAXErrorIllegalArgument;
    n.setAttr(name, *flag);
    return kAXErrorSuccess;
  }
  if (name == "AXValue") {
    if (!isTextRole(n.role)) return n.attr(name) ? kAXErrorFailure : kAXErrorAttributeUnsupported;
    n.setAttr(name, value);
    s_.valueChanged(id, tool_);
    return kAXErrorSuccess;
  }
  if (name == "AXSelected" || name == "AXExpanded" || name == "AXSelectedChildren") {
    n.setAttr(name, value);
    return kAXErrorSuccess;
  }
  return read(e, t, name).error == kAXErrorAttributeUnsupported ? kAXErrorAttributeUnsupported
                                                                : kAXErrorFailure;
}

AXError ToolPlatform::performAction(const Element& e, const std::string& action) {
  double cost = 0;
  AXError code;
  {
    Call call(s_);
    Target t;
    code = resolve(e, t, cost);
    NodeId id = e.id;
    const Fault* fault = nullptr;
    if (code == kAXErrorSuccess && !t.app) {
      code = kAXErrorActionUnsupported;  // the system-wide element has no actions
    } else if (code == kAXErrorSuccess) {
      fault = faultFor(t.node ? t.node->faults : t.app->faults, Fault::Op::Action, action);
      if (fault && !fault->acts)
        code = fault->code;
      else if (!t.node || std::find(t.node->actions.begin(), t.node->actions.end(), action) ==
                              t.node->actions.end())
        code = kAXErrorActionUnsupported;
    }
    bool acts = code == kAXErrorSuccess && t.node;
    if (acts && fault) {  // it acts, and its answer comes after the caller's time-out
      code = fault->code;
      cost = timeoutFor(e.pid);
    }
    // Log first: the action's reactions may remove the node.
    s_.record(tool_, "performAction", e.pid, id, action, code);
    if (acts) act(*t.app, *t.node, action);
  }
  pay(cost);
  return code;
}

void ToolPlatform::act(App& a, Node& n, const std::string& action) {
  // A disabled control takes the action and does nothing.
  if (const Value* enabled = n.attr("AXEnabled");
      enabled && enabled->as<bool>() && !*enabled->as<bool>())
    return;
  const NodeId id = n.id;
  const Pid pid = n.pid;
  if (action == "AXRaise" && s_.isWindow(n)) s_.raiseWindow(a, id);
  if (action == "AXPress" && isTextRole(n.role)) s_.focusNode(id, tool_);
  if (action == "AXPress") s_.pressed(id);
  Trigger trig = action == "AXPress"             ? Trigger::Press
                 : action == "AXShowMenu"        ? Trigger::ShowMenu
                 : action == "AXCancel"          ? Trigger::Cancel
                 : action == "AXRaise"           ? Trigger::Raise
                 : action == "AXScrollToVisible" ? Trigger::ScrollToVisible
                                                 : Trigger::Action;
  s_.fireTrigger(pid, id, trig, action, tool_);
}

AXResult<std::vector<std::string>> ToolPlatform::actionNames(const Element& e) {
  double cost = 0;
  AXResult<std::vector<std::string>> r;
  {
    Call call(s_);
    Target t;
    r.error = resolve(e, t, cost);
    if (r.error == kAXErrorSuccess && t.node) r.value = t.node->actions;
    s_.record(tool_, "actionNames", e.pid, e.id, {}, r.error);
  }
  pay(cost);
  return r;
}

AXResult<Element> ToolPlatform::elementAtPosition(const Element& e, Point at) {
  double cost = 0;
  AXResult<Element> r;
  {
    Call call(s_);
    Target t;
    r.error = resolve(e, t, cost);
    if (r.error == kAXErrorSuccess) {
      auto found = s_.hit(e.pid ? std::optional<Pid>(e.pid) : std::nullopt, at);
      if (!found) {
        r.error = kAXErrorNoValue;
      } else if (s_.app(found->first)->unresponsive) {
        r.error = kAXErrorCannotComplete;
        cost = timeoutFor(found->first);
      } else {
        r.value = handle(found->first, found->second);
      }
    }
    char where[64];
    std::snprintf(where, sizeof where, "%g,%g", at.x, at.y);
    s_.record(tool_, "elementAtPosition", r.ok() ? r.value.pid : e.pid, r.ok() ? r.value.id : 0,
              where, r.error);
  }
  pay(cost);
  return r;
}

std::optional<platform::RunningApp> ToolPlatform::describe(const App& a) const {
  platform::RunningApp r;
  r.pid = a.pid;
  r.bundleIdentifier = s_.specOf(a).bundleId;
  r.bundlePath = s_.installed[a.installed].bundlePath;
  r.terminated = a.terminated;
  r.active = s_.front == a.pid;
  return r;
}

std::vector<platform::RunningApp> ToolPlatform::runningApplications(const std::string& bundleId) {
  Call call(s_);
  std::vector<platform::RunningApp> out;
  for (const auto& [pid, a] : s_.apps)
    if (!a.terminated && s_.specOf(a).bundleId == bundleId) out.push_back(*describe(a));
  s_.record(tool_, "runningApplications", 0, 0, bundleId, static_cast<int32_t>(out.size()));
  return out;
}

std::optional<platform::RunningApp> ToolPlatform::frontmostApplication() {
  Call call(s_);
  if (auto& pending = s_.switchAtFrontQuery; pending && pending->tool == tool_) {
    if (--pending->queriesLeft <= 0) {
      s_.record("user", "user.activate", pending->pid, 0, {}, 0);
      s_.setFront(pending->pid);
      pending.reset();
    }
  }
  s_.record(tool_, "frontmostApplication", s_.front.value_or(0), 0, {}, 0);
  const App* a = s_.front ? s_.app(*s_.front) : nullptr;
  return a ? describe(*a) : std::nullopt;
}

std::optional<platform::RunningApp> ToolPlatform::application(Pid pid) {
  Call call(s_);
  const App* a = s_.app(pid);
  s_.record(tool_, "application", pid, 0, {}, a ? 0 : 1);
  return a ? describe(*a) : std::nullopt;
}

bool ToolPlatform::activate(Pid pid, uint32_t options) {
  Call call(s_);
  App* a = s_.running(pid);
  s_.record(tool_, "activate", pid, 0, std::to_string(options), a ? 0 : 1);
  if (!a) return false;
  const AppSpec& spec = s_.specOf(*a);
  if (spec.refusesActivation) return true;
  if (spec.activationDelay > 0)
    s_.schedule(s_.now() + spec.activationDelay, [this, pid] { s_.setFront(pid); });
  else
    s_.setFront(pid);
  return true;
}

bool ToolPlatform::unhide(Pid pid) {
  Call call(s_);
  App* a = s_.running(pid);
  s_.record(tool_, "unhide", pid, 0, {}, a ? 0 : 1);
  if (!a) return false;
  a->hidden = false;
  return true;
}

bool ToolPlatform::yieldActivation(Pid from, Pid to) {
  Call call(s_);
  // Only the application the tool runs inside can yield, and only while it is active.
  auto host = s_.hostOf(tool_);
  bool yields = (!host || *host == from) && s_.front == from;
  s_.record(tool_, "yieldActivation", from, 0, std::to_string(to), yields ? 0 : 1);
  if (yields) s_.yielded[from] = to;
  return yields;
}

bool ToolPlatform::activateFrom(Pid pid, Pid from, uint32_t options) {
  Call call(s_);
  App* a = s_.running(pid);
  bool allowed = a && (s_.front == from || (s_.yielded.count(from) && s_.yielded[from] == pid));
  s_.record(tool_, "activateFrom", pid, 0, std::to_string(from) + " " + std::to_string(options),
            allowed ? 0 : 1);
  if (!allowed) return false;
  const AppSpec& spec = s_.specOf(*a);
  if (spec.refusesActivation) return true;
  if (spec.activationDelay > 0)
    s_.schedule(s_.now() + spec.activationDelay, [this, pid] { s_.setFront(pid); });
  else
    s_.setFront(pid);
  return true;
}

std::optional<platform::RunningApp> ToolPlatform::currentApplication() {
  Call call(s_);
  auto host = s_.hostOf(tool_);
  s_.record(tool_, "currentApplication", host.value_or(0), 0, {}, host ? 0 : 1);
  return host ? describe(*s_.app(*host)) : std::nullopt;
}

std::optional<std::string> ToolPlatform::openWithArguments(const std::vector<std::string>& args) {
  Call call(s_);
  if (s_.openFailure) {
    s_.record(tool_, "openWithArguments", 0, 0, joined(args), -1);
    return s_.openFailure;
  }
  bool background = false;
  std::optional<std::string> bundle;
  std::vector<std::string> passed;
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
    for (size_t i = 0; i < s_.installed.size(); ++i)
      if (wanted && platform::canonicalPath(s_.installed[i].bundlePath) == wanted) index = i;
  }
  s_.record(tool_, "openWithArguments", 0, 0, joined(args), index ? 0 : 1);
  if (!index) return std::nullopt;
  for (auto& [pid, a] : s_.apps)
    if (!a.terminated && a.installed == *index) {
      if (!background) s_.setFront(pid);
      return std::nullopt;
    }
  auto launch = [this, i = *index, background, passed] {
    Pid pid = s_.spawn(i, std::nullopt);
    s_.apps[pid].launchArgs = passed;
    if (!background) s_.setFront(pid);
    s_.record("desktop", "launched", pid, 0, s_.specOf(s_.apps[pid]).key, 0);
  };
  double delay = s_.installed[*index].spec.launchDelay;
  if (delay > 0)
    s_.schedule(s_.now() + delay, launch);
  else
    launch();
  return std::nullopt;
}

bool ToolPlatform::postKey(const platform::KeyEvent& event, std::optional<Pid> pid) {
  Paid paid{*this, s_.latency.input};
  Call call(s_);
  char detail[64];
  std::snprintf(detail, sizeof detail, "%u %s flags=0x%llx", unsigned(event.keyCode),
                event.down ? "down" : "up", static_cast<unsigned long long>(event.flags));
  std::string name = detail;
  if (!event.text.empty()) name += " text=" + event.text;
  if (pid) name += " to=" + std::to_string(*pid);
  s_.record(tool_, "postKey", pid.value_or(s_.front.value_or(0)), 0, name, 0);
  s_.key(event, pid, tool_);
  return true;
}

bool ToolPlatform::postMouse(const platform::MouseEvent& event) {
  Paid paid{*this, s_.latency.input};
  Call call(s_);
  char detail[64];
  std::snprintf(detail, sizeof detail, "%d %g,%g", static_cast<int>(event.type), event.at.x,
                event.at.y);
  s_.record(tool_, "postMouse", 0, 0, detail, 0);
  s_.mouse(event, tool_);
  return true;
}

Point ToolPlatform::pointerLocation() {
  Call call(s_);
  s_.record(tool_, "pointerLocation", 0, 0, {}, 0);
  return s_.pointer;
}

int64_t ToolPlatform::pasteboardChangeCount() {
  Paid paid{*this, s_.latency.pasteboard};
  Call call(s_);
  s_.record(tool_, "pasteboardChangeCount", 0, 0, {}, 0);
  return s_.changeCount;
}

std::vector<platform::PasteboardItem> ToolPlatform::pasteboardItems() {
  Paid paid{*this, s_.latency.pasteboard};
  Call call(s_);
  s_.record(tool_, "pasteboardItems", 0, 0, {}, 0);
  return s_.pasteboard;
}

int64_t ToolPlatform::clearPasteboard() {
  Paid paid{*this, s_.latency.pasteboard};
  Call call(s_);
  s_.pasteboard.clear();
  ++s_.changeCount;
  s_.record(tool_, "clearPasteboard", 0, 0, {}, 0);
  return s_.changeCount;
}

bool ToolPlatform::writePasteboard(const std::vector<platform::PasteboardItem>& items) {
  Paid paid{*this, s_.latency.pasteboard};
  Call call(s_);
  bool written = !s_.pasteboardRefusesWrites;
  if (written) s_.pasteboard.insert(s_.pasteboard.end(), items.begin(), items.end());
  s_.record(tool_, "writePasteboard", 0, 0, std::to_string(items.size()), written ? 0 : 1, {},
            items);
  return written;
}

int32_t ToolPlatform::checkSignature(Pid pid, const std::string& requirement) {
  Call call(s_);
  const App* a = s_.running(pid);
  int32_t code = a ? kRequirementFailed : kNoSuchCode;
  if (a) {
    const AppSpec& spec = s_.specOf(*a);
    const auto& sigs = spec.signatures;
    if (std::find(sigs.begin(), sigs.end(), requirement) != sigs.end())
      code = 0;
    else
      code = checkRequirement(spec.signing ? &*spec.signing : nullptr, requirement);
  }
  s_.record(tool_, "checkSignature", pid, 0, requirement, code);
  return code;
}

double ToolPlatform::now() {
  Guard lock(s_.mutex);
  return s_.now();
}

void ToolPlatform::wait(double seconds) {
  {
    Call call(s_);
    s_.record(tool_, "wait", 0, 0, std::to_string(seconds), 0);
    if (s_.mode == ClockMode::Virtual) {
      s_.passTime(seconds);
      return;
    }
  }
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  Guard lock(s_.mutex);
  s_.runDue(s_.now());
}

void ToolPlatform::runAfter(double seconds, std::function<void()> work) {
  Guard lock(s_.mutex);
  s_.record(tool_, "runAfter", 0, 0, std::to_string(seconds), 0);
  if (seconds > 0)
    s_.schedule(s_.now() + seconds, std::move(work), true);
  else
    s_.post(std::move(work));  // due now: it runs at once, on the runner
}

}  // namespace simdesk
