#include "codex_desk.h"

#include <fstream>
#include <sstream>

namespace pruner::testing {

namespace {

nlohmann::json* findNode(nlohmann::json& at, const std::string& key) {
  if (at.is_object()) {
    if (at.contains("key") && at["key"] == key && (at.contains("role") || at.contains("title")))
      return &at;
    for (auto& [name, value] : at.items())
      if (auto* found = findNode(value, key)) return found;
  } else if (at.is_array()) {
    for (auto& value : at)
      if (auto* found = findNode(value, key)) return found;
  }
  return nullptr;
}

}  // namespace

nlohmann::json& sceneNode(nlohmann::json& scene, const std::string& key) {
  nlohmann::json* found = findNode(scene, key);
  if (!found) throw std::runtime_error("no node " + key + " in the scene");
  return *found;
}

void showLate(nlohmann::json& node, double seconds) {
  for (auto& reaction : node["on"])
    for (auto& effect : reaction["do"])
      if (effect.contains("show")) effect["after"] = seconds;
}

FreshRemove::FreshRemove(const std::function<void(simdesk::Desktop&)>& change)
    : sim("codex-main.json") {
  if (!sim.ok()) throw std::runtime_error(sim.error());
  change(sim.desk);
  call.operation = Operation::Remove;
  call.name = "alpha";
  call.root = kAlphaRoot;
  call.projectId = "42";
  QuietSessions none;
  Host host{[](const std::function<bool()>& step) { return step(); }};
  Pruner context{sim.tool("sidebar-pruner"), host, none};
  execute(context, call);
}

void CodexDesk::load(const std::function<void(nlohmann::json&)>& change) {
  std::ifstream in(testsupport::scenePath("codex-main.json"));
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json scene = nlohmann::json::parse(text.str());
  if (change) change(scene);
  sim.desk.registerHook("userPointer", [](simdesk::Context& c) {
    c.desk.userMovePointer({std::stod(c.args.at("x")), std::stod(c.args.at("y"))});
  });
  auto error = sim.desk.loadJson(scene.dump(), sim.root.path());
  ASSERT_FALSE(error) << *error;
}

}  // namespace pruner::testing
