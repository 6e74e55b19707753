// The desktop saved and restored: a copy of every part a run changes, taken and put back under
// the desktop lock.
#include "simdesk/desktop.h"
#include "simdesk/state.h"
#include "simdesk/tool_platform.h"

namespace simdesk {

struct SavedDesktop {
  const State* of = nullptr;
  Model model;
  Clock::Saved clock;
  Pasteboard pasteboard;
  Log log;
  Latency latency;
  std::set<std::string> untrusted;
  std::map<std::string, ToolPlatform::Settings> tools;
  std::vector<std::pair<Desktop::KeptState, std::any>> kept;
};

Desktop::Snapshot Desktop::snapshot() const {
  Guard lock(s_->mutex);
  const State& s = *s_;
  auto saved = std::make_shared<SavedDesktop>();
  saved->of = &s;
  saved->model = s.model;
  saved->clock = s.clock.save();
  saved->pasteboard = s.pasteboard;
  saved->log = s.log;
  saved->latency = s.latency;
  saved->untrusted = s.untrusted;
  for (const auto& [name, tool] : s.tools) saved->tools[name] = tool->settings();
  for (const KeptState& k : s.kept) saved->kept.emplace_back(k, k.save());
  Snapshot snap;
  snap.saved_ = std::move(saved);
  return snap;
}

bool Desktop::restore(const Snapshot& snapshot) {
  Guard lock(s_->mutex);
  State& s = *s_;
  const SavedDesktop* saved = snapshot.saved_.get();
  if (!saved || saved->of != &s) return false;
  // Ids and pids too: a run from here makes the same ones again. Hooks are the desktop's
  // equipment, not its state: they stay as registered.
  std::map<std::string, Hook> hooks = std::move(s.model.hooks);
  s.model = saved->model;
  s.model.hooks = std::move(hooks);
  s.clock.restore(saved->clock);
  s.pasteboard = saved->pasteboard;
  s.log = saved->log;
  s.latency = saved->latency;
  s.untrusted = saved->untrusted;
  for (auto& [name, tool] : s.tools) {
    auto it = saved->tools.find(name);
    tool->restore(it == saved->tools.end() ? ToolPlatform::Settings{} : it->second);
  }
  s.kept.clear();
  for (const auto& [k, value] : saved->kept) {
    k.put(value);
    s.kept.push_back(k);
  }
  s.actScreen.reset();
  return true;
}

void Desktop::keepState(KeptState state) {
  Guard lock(s_->mutex);
  s_->kept.push_back(std::move(state));
}

}  // namespace simdesk
