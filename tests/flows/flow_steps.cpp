#include "tests/flows/flow_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "courier/courier.h"
#include "panel/pilot.h"
#include "simdesk/open_panel.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using P = platform::Platform;

ToolAnswer courierRun(P& p, const json& request) {
  std::istringstream in(request.dump());
  std::ostringstream out, err;
  int status = courier::run(p, in, out, err);
  return {status, out.str(), err.str()};
}

ToolAnswer pilotRun(P& p, const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  int status = panel::run(p, args, in, out, err);
  return {status, out.str(), err.str()};
}

// TRAE: a new project bound to a folder: prepareProject, panel-pilot, finishProject.
namespace trae {
std::string folder(SimDesk& sim) {
  return sim.root / "site";
}
json request(SimDesk& sim, const std::string& action) {
  return {{"provider", "trae"},    {"bundle", sim.bundle("TRAE.app")},
          {"root", folder(sim)},   {"project", "corvane-site"},
          {"projectId", "p-site"}, {"action", action}};
}
std::vector<std::string> pilotArgs(SimDesk& sim) {
  return {sim.bundle("TRAE.app"), folder(sim), "adapter"};
}
void scene(SimDesk& sim, const SceneEdit& edit) {
  simdesk::installOpenPanel(sim.desk);
  loadScene(sim, "trae-agent-project.json", edit);
  fs::create_directories(folder(sim));
}
void prepared(SimDesk& sim, const SceneEdit& edit) {
  scene(sim, edit);
  ASSERT_EQ(courierRun(sim.tool("agent-courier"), request(sim, "prepareProject")).status, 0);
}
void chosen(SimDesk& sim, const SceneEdit& edit) {
  prepared(sim, edit);
  ASSERT_EQ(pilotRun(sim.tool("panel-pilot"), pilotArgs(sim)).status, 0);
}
}  // namespace trae

}  // namespace

void loadScene(SimDesk& sim, const std::string& file, const SceneEdit& edit) {
  auto read = simdesk::readSceneFile(scenePath(file));
  ASSERT_TRUE(read.ok()) << read.error;
  if (edit) edit(*read.scene);
  auto error = sim.desk.load(*read.scene, sim.root.path());
  ASSERT_FALSE(error) << *error;
}

std::vector<FlowStep> flowSteps() {
  return {
      {"TRAE prepareProject",
       "agent-courier",
       trae::scene,
       [](SimDesk& sim, P& p) { return courierRun(p, trae::request(sim, "prepareProject")); },
       {2, 3},
       nullptr},
      {"panel-pilot adapter (TRAE)",
       "panel-pilot",
       trae::prepared,
       [](SimDesk& sim, P& p) { return pilotRun(p, trae::pilotArgs(sim)); },
       {1},
       nullptr},
      {"TRAE finishProject",
       "agent-courier",
       trae::chosen,
       [](SimDesk& sim, P& p) { return courierRun(p, trae::request(sim, "finishProject")); },
       {2, 3},
       nullptr},
      {"WorkBuddy verify",
       "agent-courier",
       [](SimDesk& sim, const SceneEdit& edit) { loadScene(sim, "workbuddy-main.json", edit); },
       [](SimDesk& sim, P& p) {
         return courierRun(p, {{"provider", "workbuddy"},
                               {"bundle", sim.bundle("WorkBuddy.app")},
                               {"root", "/tmp"},
                               {"project", "p"},
                               {"projectId", "1"},
                               {"action", "verify"},
                               {"marker", "brief-2f1c"}});
       },
       {2, 3},
       nullptr},
  };
}

}  // namespace testsupport
