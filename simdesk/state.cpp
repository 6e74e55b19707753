// The parts composed: a scene's own settings beyond the model, and the log's entries.
#include "simdesk/state.h"

#include "simdesk/entry_text.h"
#include "simdesk/tool_platform.h"  // State owns the tools' platforms

namespace simdesk {

State::State(Desktop& d) : desk(d) {}

// Defined here rather than in the header, where ToolPlatform is only declared: destroying the
// unique_ptrs in `tools` needs the complete type.
State::~State() = default;

std::optional<std::string> State::loadScene(const Scene& scene, const std::string& bundleRoot) {
  if (auto error = model.load(scene, bundleRoot)) return error;
  // An empty pasteboard with change count 1 reads as a scene that says nothing about it, so
  // loading such a scene second keeps what the first one put there.
  if (!scene.pasteboard.empty() || scene.changeCount != 1) {
    pasteboard.items = scene.pasteboard;
    pasteboard.changeCount = scene.changeCount;
  }
  if (scene.latency) latency = *scene.latency;
  if (scene.pasteboardRefusesWrites) pasteboard.refusesWrites = true;
  for (const auto& t : scene.untrustedTools) untrusted.insert(t);
  clock.setMode(scene.clock);
  return std::nullopt;
}

namespace {

// The key and path an entry shows: the node's, or the app's key as both; `appKey` holds the
// latter.
std::pair<std::string_view, std::string_view> keyAndPath(const Model& model, Pid pid, NodeId id,
                                                         std::string& appKey) {
  if (const Node* n = id ? model.node(id) : nullptr) return {n->key, model.path(*n)};
  if (!pid) return {};
  appKey = model.appKey(pid);
  return {appKey, appKey};
}

}  // namespace

LogEntry State::entry(const std::string& tool, const std::string& op, Pid pid, NodeId id,
                      const std::string& name, int32_t code) const {
  LogEntry e;
  e.time = clock.now();
  e.tool = tool;
  e.op = op;
  e.pid = pid;
  e.node = id;
  e.name = name;
  e.code = code;
  std::string appKey;
  auto [key, path] = keyAndPath(model, pid, id, appKey);
  e.key = key;
  e.path = path;
  return e;
}

void State::record(const std::string& tool, std::string_view op, Pid pid, NodeId node,
                   const std::string& name, int32_t code, Value value,
                   std::vector<platform::PasteboardItem> items) {
  if (watcher) {
    LogEntry e = entry(tool, std::string(op), pid, node, name, code);
    e.value = std::move(value);
    e.items = std::move(items);
    return record(std::move(e));
  }
  std::string appKey;
  auto [key, path] = keyAndPath(model, pid, node, appKey);
  log.add(clock.now(), tool, op, pid, node, key, path, name, code, std::move(value),
          std::move(items));
}

namespace {

// A tool's request that changes what the user sees or holds.
bool isAct(const LogEntry& e) {
  if (e.tool == "user" || e.tool == "desktop") return false;
  if (isSetupWrite(e.op, e.name, e.node)) return false;  // the attach: folded, not pictured
  return e.op == "performAction" || e.op == "setAttribute" || e.op == "postKey" ||
         e.op == "postMouse" || e.op == "writePasteboard" || e.op == "clearPasteboard";
}

}  // namespace

void State::record(LogEntry e) {
  if (!watcher) return log.add(std::move(e));
  log.add(e);
  std::optional<Screen> before;
  // A failed run's end is pictured too: the screen as the run left it.
  if (isAct(e) || (e.op == "outcome" && e.code != 0)) {
    before = actScreen ? std::move(actScreen) : model.screen(std::nullopt);
    actScreen.reset();
  } else if (e.op == "setAttribute") {
    actScreen.reset();  // a setup write's screen, taken before it was known as one
  }
  watcher(e, before ? &*before : nullptr);
}

void State::aboutToAct() {
  if (watcher) actScreen = model.screen(std::nullopt);
}

}  // namespace simdesk
