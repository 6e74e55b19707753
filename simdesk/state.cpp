// The parts composed: a scene's own settings beyond the model, and the log's entries.
#include "simdesk/state.h"

#include "simdesk/entry_text.h"
#include "simdesk/tool_platform.h"  // State owns the tools' platforms

namespace simdesk {

State::State(Desktop& d) : desk(d) {}

State::~State() = default;

std::optional<std::string> State::loadScene(const Scene& scene, const std::string& bundleRoot) {
  if (auto error = model.load(scene, bundleRoot)) return error;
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
  if (const Node* n = id ? model.node(id) : nullptr) {
    e.key = n->key;
    e.path = model.path(*n);
  } else if (pid) {
    e.key = model.appKey(pid);
    e.path = e.key;
  }
  return e;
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
