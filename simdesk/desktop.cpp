// The desktop's public operations: each takes the lock and works on the model.
#include "simdesk/desktop.h"

#include <algorithm>

#include "simdesk/open_panel.h"
#include "simdesk/text_hooks.h"
#include "simdesk/tool_platform.h"

namespace simdesk {

using Lock = Guard;

// The open panel belongs to the desktop, so every scene may open one (hook "openPanel"), and
// every scene may repeat a text elsewhere (hook "copyText").
Desktop::Desktop() : s_(std::make_unique<State>(*this)) {
  installOpenPanel(*this);
  installTextHooks(*this);
}
Desktop::~Desktop() = default;

Desktop::Worker::Worker(Desktop& desk) : desk_(desk) {
  Lock lock(desk_.s_->mutex);
  desk_.s_->clock.enlist(true);
}

Desktop::Worker::~Worker() {
  Lock lock(desk_.s_->mutex);
  desk_.s_->clock.enlist(false);
}

std::optional<std::string> Desktop::load(const Scene& scene, const std::string& bundleRoot) {
  Lock lock(s_->mutex);
  return s_->loadScene(scene, bundleRoot);
}

std::optional<std::string> Desktop::loadJson(const std::string& text,
                                             const std::string& bundleRoot) {
  SceneResult r = parseScene(text);
  if (!r.ok()) return r.error;
  return load(*r.scene, bundleRoot);
}

std::optional<std::string> Desktop::loadFile(const std::string& path,
                                             const std::string& bundleRoot) {
  SceneResult r = readSceneFile(path);
  if (!r.ok()) return r.error;
  return load(*r.scene, bundleRoot);
}

void Desktop::reset() {
  Lock lock(s_->mutex);
  State& s = *s_;
  s.model.clear();
  s.pasteboard = Pasteboard();
  s.untrusted.clear();
  // Effects of the old scene go; tools' timers stay, their callers wait for them.
  s.clock.dropEffects();
  s.log = Log();
  s.kept.clear();
  s.record("user", "user.reset", 0, 0, {}, 0);
}

void Desktop::registerHook(const std::string& name, Hook hook) {
  Lock lock(s_->mutex);
  s_->model.hooks[name] = std::move(hook);
}

platform::Platform& Desktop::platformFor(const std::string& tool) {
  Lock lock(s_->mutex);
  auto& slot = s_->tools[tool];
  if (!slot) slot = std::make_unique<ToolPlatform>(*s_, tool);
  return *slot;
}

void Desktop::setTrusted(const std::string& tool, bool trusted) {
  Lock lock(s_->mutex);
  if (trusted)
    s_->untrusted.erase(tool);
  else
    s_->untrusted.insert(tool);
}

void Desktop::setClockMode(ClockMode mode) {
  Lock lock(s_->mutex);
  s_->clock.setMode(mode);
}

ClockMode Desktop::clockMode() const {
  Lock lock(s_->mutex);
  return s_->clock.mode();
}

double Desktop::now() const {
  Lock lock(s_->mutex);
  return s_->clock.now();
}

void Desktop::advance(double seconds) {
  Lock lock(s_->mutex);
  if (s_->clock.mode() == ClockMode::Virtual)
    s_->clock.passTime(seconds);
  else
    s_->clock.runDue(s_->clock.now());
}

void Desktop::after(double seconds, std::function<void()> work) {
  Lock lock(s_->mutex);
  s_->clock.schedule(s_->clock.now() + std::max(0.0, seconds), std::move(work));
}

void Desktop::pump() {
  Lock lock(s_->mutex);
  s_->clock.runDue(s_->clock.now());
}

std::optional<NodeId> Desktop::find(const Target& t) const {
  Lock lock(s_->mutex);
  NodeId id = s_->model.resolve(t);
  return id ? std::optional<NodeId>(id) : std::nullopt;
}

bool Desktop::shown(const Target& t) const {
  Lock lock(s_->mutex);
  const Node* n = s_->model.node(s_->model.resolve(t));
  return n && s_->model.onScreen(*n);
}

std::optional<platform::Value> Desktop::attribute(const Target& t, const std::string& name) const {
  Lock lock(s_->mutex);
  const Node* n = s_->model.node(s_->model.resolve(t));
  if (!n) return std::nullopt;
  if (name == "AXRole") return platform::Value(n->role);
  const platform::Value* v = n->attr(name);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<platform::Pid> Desktop::pidOf(const std::string& appKey) const {
  Lock lock(s_->mutex);
  return s_->model.pidOfKey(appKey);
}

platform::Element Desktop::handle(platform::Platform& p, const Target& t) const {
  Lock lock(s_->mutex);
  const Node* n = s_->model.node(s_->model.resolve(t));
  if (!n) return {};
  return platform::Element{&p, n->pid, n->id};
}

std::optional<platform::Pid> Desktop::frontmost() const {
  Lock lock(s_->mutex);
  return s_->model.front;
}

std::optional<NodeId> Desktop::focused(platform::Pid pid) const {
  Lock lock(s_->mutex);
  const App* a = s_->model.app(pid);
  if (!a || !a->focus) return std::nullopt;
  return a->focus;
}

std::optional<NodeId> Desktop::focusedWindow(platform::Pid pid) const {
  Lock lock(s_->mutex);
  const App* a = s_->model.running(pid);
  NodeId w = a ? s_->model.focusedWindow(*a) : 0;
  return w ? std::optional<NodeId>(w) : std::nullopt;
}

bool Desktop::running(platform::Pid pid) const {
  Lock lock(s_->mutex);
  const App* a = s_->model.app(pid);
  return a && !a->terminated;
}

std::vector<std::string> Desktop::launchArguments(platform::Pid pid) const {
  Lock lock(s_->mutex);
  const App* a = s_->model.app(pid);
  return a ? a->launchArgs : std::vector<std::string>{};
}

platform::Point Desktop::pointer() const {
  Lock lock(s_->mutex);
  return s_->model.pointer;
}

int64_t Desktop::changeCount() const {
  Lock lock(s_->mutex);
  return s_->pasteboard.changeCount;
}

std::vector<platform::PasteboardItem> Desktop::pasteboard() const {
  Lock lock(s_->mutex);
  return s_->pasteboard.items;
}

Log Desktop::log() const {
  Lock lock(s_->mutex);
  return s_->log;
}

void Desktop::clearLog() {
  Lock lock(s_->mutex);
  s_->log = Log();
}

void Desktop::recordOutcome(const std::string& tool, int status, const std::string& message) {
  Lock lock(s_->mutex);
  s_->record(tool, "outcome", 0, 0, message, status);
}

std::string Desktop::dump() const {
  Lock lock(s_->mutex);
  return s_->model.dump(std::nullopt);
}

std::string Desktop::dump(platform::Pid pid) const {
  Lock lock(s_->mutex);
  return s_->model.dump(pid);
}

Screen Desktop::screen() const {
  Lock lock(s_->mutex);
  return s_->model.screen(std::nullopt);
}

Screen Desktop::screen(platform::Pid pid) const {
  Lock lock(s_->mutex);
  return s_->model.screen(pid);
}

void Desktop::watch(Watcher watcher) {
  Lock lock(s_->mutex);
  s_->watcher = std::move(watcher);
  s_->actScreen.reset();
}

bool Desktop::set(const Target& t, const std::string& name, platform::Value value) {
  Lock lock(s_->mutex);
  return s_->setAttribute(s_->model.resolve(t), name, std::move(value), "desktop");
}

bool Desktop::show(const Target& t) {
  Lock lock(s_->mutex);
  return s_->model.setHidden(s_->model.resolve(t), false);
}

bool Desktop::hide(const Target& t) {
  Lock lock(s_->mutex);
  return s_->model.setHidden(s_->model.resolve(t), true);
}

bool Desktop::remove(const Target& t) {
  Lock lock(s_->mutex);
  return s_->model.remove(s_->model.resolve(t));
}

std::optional<std::string> Desktop::replace(const Target& t, const std::vector<NodeSpec>& specs) {
  Lock lock(s_->mutex);
  NodeId id = s_->model.resolve(t);
  if (!id) return "no node " + t.key;
  return s_->model.replace(id, specs);
}

std::optional<std::string> Desktop::fill(const Target& t, const std::vector<NodeSpec>& specs) {
  Lock lock(s_->mutex);
  NodeId id = s_->model.resolve(t);
  if (!id) return "no node " + t.key;
  return s_->model.fill(id, specs);
}

std::optional<NodeId> Desktop::append(const Target& parent, const NodeSpec& spec) {
  Lock lock(s_->mutex);
  std::vector<NodeId> ids = s_->model.append(s_->model.resolve(parent), {spec});
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

bool Desktop::focus(const Target& t) {
  Lock lock(s_->mutex);
  return s_->focusNode(s_->model.resolve(t), "desktop");
}

std::optional<NodeId> Desktop::openWindow(platform::Pid pid, const NodeSpec& window) {
  Lock lock(s_->mutex);
  return s_->model.openWindow(pid, window);
}

std::optional<NodeId> Desktop::openMenu(platform::Pid pid, const NodeSpec& menu) {
  Lock lock(s_->mutex);
  return s_->model.openAppMenu(pid, menu);
}

void Desktop::setLatency(const Latency& latency) {
  Lock lock(s_->mutex);
  s_->latency = latency;
}

Latency Desktop::latency() const {
  Lock lock(s_->mutex);
  return s_->latency;
}

void Desktop::refusePasteboardWrites(bool refuse) {
  Lock lock(s_->mutex);
  s_->pasteboard.refusesWrites = refuse;
  s_->record("user", "user.pasteboardRefusesWrites", 0, 0, refuse ? "true" : "false", 0);
}

bool Desktop::closeWindow(const Target& t) {
  Lock lock(s_->mutex);
  return s_->model.closeWindow(s_->model.resolve(t));
}

void Desktop::signal(platform::Pid pid, const std::string& name,
                     std::map<std::string, std::string> args) {
  Lock lock(s_->mutex);
  if (!s_->model.running(pid)) return;
  s_->record("desktop", "signal", pid, 0, name, 0);
  std::vector<std::pair<NodeId, Reaction>> due;
  auto collect = [&](NodeId id, const std::vector<Reaction>& rs) {
    for (const auto& r : rs)
      if (r.on == Trigger::Signal && r.name == name && s_->model.whileHolds(r))
        due.emplace_back(id, r);
  };
  collect(0, s_->model.specOf(*s_->model.app(pid)).reactions);
  for (const auto& [id, n] : s_->model.nodes)
    if (n.pid == pid && n.reactions) collect(id, *n.reactions);
  std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [id, r] : due) s_->fire(pid, id, r, "desktop", args);
}

void Desktop::setUnresponsive(platform::Pid pid, bool unresponsive) {
  Lock lock(s_->mutex);
  if (App* a = s_->model.app(pid)) a->unresponsive = unresponsive;
  s_->record("user", "user.unresponsive", pid, 0, unresponsive ? "true" : "false", 0);
}

bool Desktop::fail(const Target& t, Fault fault) {
  Lock lock(s_->mutex);
  if (t.id == 0 && t.key.empty()) return false;
  if (Node* n = s_->model.node(s_->model.resolve(t))) {
    n->faults.insert(n->faults.begin(), fault);
    return true;
  }
  // An app key names the application element.
  if (!t.key.empty())
    if (auto pid = s_->model.pidOfKey(t.key)) {
      auto& faults = s_->model.apps[*pid].faults;
      faults.insert(faults.begin(), fault);
      return true;
    }
  return false;
}

void Desktop::clearFaults(const Target& t) {
  Lock lock(s_->mutex);
  if (Node* n = s_->model.node(s_->model.resolve(t)))
    n->faults.clear();
  else if (!t.key.empty())
    if (auto pid = s_->model.pidOfKey(t.key)) s_->model.apps[*pid].faults.clear();
}

void Desktop::userActivate(platform::Pid pid) {
  Lock lock(s_->mutex);
  s_->record("user", "user.activate", pid, 0, {}, 0);
  s_->model.setFront(pid);
}

void Desktop::userActivateAtFrontQuery(const std::string& tool, int64_t query, platform::Pid pid) {
  Lock lock(s_->mutex);
  s_->model.switchAtFrontQuery = Model::SwitchAtFrontQuery{tool, query, pid};
}

void Desktop::userCopy(const std::string& text) {
  userSetPasteboard({platform::PasteboardItem{{{platform::kPlainTextType, text}}}});
}

void Desktop::userSetPasteboard(const std::vector<platform::PasteboardItem>& items) {
  Lock lock(s_->mutex);
  s_->pasteboard.userSet(items);
  LogEntry e = s_->entry("user", "user.copy", 0, 0, std::to_string(items.size()), 0);
  e.items = items;
  s_->record(std::move(e));
}

void Desktop::userMovePointer(platform::Point at) {
  Lock lock(s_->mutex);
  s_->record("user", "user.pointer", 0, 0, {}, 0);
  s_->mouse(platform::MouseEvent{platform::MouseType::Moved, at}, "user");
}

void Desktop::userType(const std::string& text) {
  Lock lock(s_->mutex);
  s_->record("user", "user.type", s_->model.front.value_or(0), 0, text, 0);
  if (s_->model.front) s_->typeInto(*s_->model.front, text, "user");
}

void Desktop::failOpen(std::optional<std::string> description) {
  Lock lock(s_->mutex);
  s_->model.openFailure = std::move(description);
}

bool Desktop::quit(platform::Pid pid) {
  Lock lock(s_->mutex);
  if (!s_->model.running(pid)) return false;
  s_->record("user", "user.quit", pid, 0, {}, 0);
  s_->model.quitApp(pid);
  return true;
}

std::optional<platform::Pid> Desktop::restart(platform::Pid pid) {
  Lock lock(s_->mutex);
  s_->record("user", "user.restart", pid, 0, {}, 0);
  return s_->model.restartApp(pid);
}

std::optional<platform::Pid> Desktop::start(const std::string& appKey) {
  Lock lock(s_->mutex);
  for (size_t i = s_->model.installed.size(); i-- > 0;)
    if (s_->model.installed[i].spec->key == appKey) {
      Pid pid = s_->model.spawn(i, std::nullopt);
      s_->record("user", "user.start", pid, 0, appKey, 0);
      if (!s_->model.front) s_->model.setFront(pid);
      return pid;
    }
  return std::nullopt;
}

}  // namespace simdesk
