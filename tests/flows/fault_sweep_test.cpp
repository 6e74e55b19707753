// The fault sweep over every flow the tools have, in-process: each step of each flow is run with
// its N-th request failed (once, or from then on) for every N, and must still answer once, act on
// nothing after a failure that lasts, and leave the user's pasteboard as it was. The default run
// samples N; CORVANE_FULL_SWEEP=1 runs every N and prints the outcomes.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "courier/courier.h"
#include "panel/pilot.h"
#include "simdesk/open_panel.h"
#include "tests/support/fault_sweep.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::SimDesk;
using testsupport::SweepFlow;
using testsupport::ToolAnswer;

ToolAnswer courierRun(platform::Platform& p, const json& request) {
  std::istringstream in(request.dump());
  std::ostringstream out, err;
  int status = courier::run(p, in, out, err);
  return {status, out.str(), err.str()};
}

ToolAnswer pilotRun(platform::Platform& p, const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  int status = panel::run(p, args, in, out, err);
  return {status, out.str(), err.str()};
}

void load(SimDesk& sim, const std::string& scene) {
  auto error = sim.desk.loadFile(testsupport::scenePath(scene), sim.root.path());
  ASSERT_FALSE(error) << *error;
}

// TRAE: a new project bound to a folder, in three steps.
struct Trae {
  static std::string folder(SimDesk& sim) { return sim.root / "site"; }
  static json request(SimDesk& sim, const std::string& action) {
    return {{"provider", "trae"},    {"bundle", sim.bundle("TRAE.app")},
            {"root", folder(sim)},   {"project", "corvane-site"},
            {"projectId", "p-site"}, {"action", action}};
  }
  static void scene(SimDesk& sim) {
    simdesk::installOpenPanel(sim.desk);
    load(sim, "trae-agent-project.json");
    fs::create_directories(folder(sim));
  }
  static std::vector<std::string> pilotArgs(SimDesk& sim) {
    return {sim.bundle("TRAE.app"), folder(sim), "adapter"};
  }
  static void prepared(SimDesk& sim) {
    scene(sim);
    ASSERT_EQ(courierRun(sim.tool("agent-courier"), request(sim, "prepareProject")).status, 0);
  }
  static void chosen(SimDesk& sim) {
    prepared(sim);
    ASSERT_EQ(pilotRun(sim.tool("panel-pilot"), pilotArgs(sim)).status, 0);
  }
};

std::vector<SweepFlow> flows() {
  using P = platform::Platform;
  return {
      {"TRAE prepareProject",
       "agent-courier",
       Trae::scene,
       [](SimDesk& sim, P& p) { return courierRun(p, Trae::request(sim, "prepareProject")); },
       {2, 3},
       nullptr},
      {"panel-pilot adapter (TRAE)",
       "panel-pilot",
       Trae::prepared,
       [](SimDesk& sim, P& p) { return pilotRun(p, Trae::pilotArgs(sim)); },
       {1},
       nullptr},
      {"TRAE finishProject",
       "agent-courier",
       Trae::chosen,
       [](SimDesk& sim, P& p) { return courierRun(p, Trae::request(sim, "finishProject")); },
       {2, 3},
       nullptr},
      {"WorkBuddy verify",
       "agent-courier",
       [](SimDesk& sim) { load(sim, "workbuddy-main.json"); },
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

class FaultSweep : public ::testing::TestWithParam<SweepFlow> {};

TEST_P(FaultSweep, EveryRunAnswersOnceAndLosesNothing) {
  const SweepFlow& flow = GetParam();
  bool full = testsupport::fullSweepRequested();
  auto report = testsupport::sweepFaults(flow, full);
  EXPECT_GT(report.runs, 0);
  if (full) testsupport::printReport(std::cout, flow, report);
}

INSTANTIATE_TEST_SUITE_P(Flows, FaultSweep, ::testing::ValuesIn(flows()),
                         [](const ::testing::TestParamInfo<SweepFlow>& info) {
                           std::string name;
                           for (char c : info.param.name)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
