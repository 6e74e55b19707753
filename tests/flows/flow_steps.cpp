#include "tests/flows/flow_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "courier/courier.h"
#include "enlister/enlister.h"
#include "group-binder/binder.h"
#include "panel/pilot.h"
#include "pruner/call.h"
#include "pruner/pruner.h"
#include "simdesk/open_panel.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using P = platform::Platform;
using Op = platform::sim::Op;

// The scenes' elements that agent-courier's own finders take as the first of their matches, so
// that a twin on the page does not stop the act: controls found by their labels (the sidebar
// show button, the new-project button, the new-local-project entry and the form's add-folder and
// create buttons, the new task controls, Qwen's product switch and local mode control, TRAE's
// load-more control), the TRAE form's name field, the send buttons (WorkBuddy's, Qwen's),
// WorkBuddy's project picker, and TRAE's project groups and rows, each same-name one looked at in
// turn until the first whose details show the folder. Of two web areas the courier takes the
// one its hit test finds (AXWebArea).
const std::vector<std::string> kCourierFirstMatches = {"trae-show-sidebar",
                                                       "trae-new-project",
                                                       "trae-menu-local",
                                                       "trae-form-add-folder",
                                                       "trae-form-create",
                                                       "trae-form-name",
                                                       "wb-new-task",
                                                       "wb-picker",
                                                       "wb-home-send",
                                                       "qw-go-new-task",
                                                       "qw-product-go",
                                                       "qw-product",
                                                       "qw-local",
                                                       "qw-go-send",
                                                       "trae-group-site-load-more",
                                                       "trae-row-corvane-name",
                                                       "trae-group-site-title",
                                                       "AXWebArea"};

ToolAnswer courierRun(P& p, const json& request) {
  return {
      runInProcess([&](auto& in, auto& out, auto& err) { return courier::run(p, in, out, err); },
                   request.dump())};
}

ToolAnswer pilotRun(P& p, const std::vector<std::string>& args) {
  return {runInProcess(
      [&](auto& in, auto& out, auto& err) { return panel::run(p, args, in, out, err); })};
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

template <class Run>
ToolAnswer argsRun(Run run, P& p, const std::vector<std::string>& args) {
  return {runInProcess([&](auto& in, auto& out, auto& err) { return run(p, args, in, out, err); })};
}

// A flow of two runs of one tool around panel-pilot: a WorkBuddy group or a Qwen local project.
struct PanelFlow {
  const char* sceneFile;
  const char* bundle;
  const char* tool;
  int (*run)(P&, const std::vector<std::string>&, std::istream&, std::ostream&, std::ostream&);
  std::vector<std::string> extra;  // after the folder

  std::string folder(SimDesk& sim) const { return sim.root / "Projects/corvane-site"; }
  ToolAnswer step(SimDesk& sim, P& p, const std::string& verb) const {
    std::vector<std::string> a = {verb, sim.bundle(bundle), folder(sim)};
    a.insert(a.end(), extra.begin(), extra.end());
    return argsRun(run, p, a);
  }
  std::vector<std::string> pilotArgs(SimDesk& sim, const char* mode = "adapter") const {
    return {sim.bundle(bundle), folder(sim), mode};
  }
  void scene(SimDesk& sim, const SceneEdit& edit) const {
    loadScene(sim, sceneFile, edit);
    fs::create_directories(folder(sim));
  }
  void prepared(SimDesk& sim, const SceneEdit& edit) const {
    scene(sim, edit);
    ASSERT_EQ(step(sim, sim.tool(tool), "prepare").status, 0);
  }
  void chosen(SimDesk& sim, const SceneEdit& edit) const {
    prepared(sim, edit);
    ASSERT_EQ(pilotRun(sim.tool("panel-pilot"), pilotArgs(sim)).status, 0);
  }
};

const PanelFlow kGroup{
    "workbuddy-group.json", "WorkBuddy.app", "group-binder", &binder::run, {"Corvane 站点 2"}};
const PanelFlow kQwenProject{
    "qwen-local-project.json", "千问.app", "folder-enlister", &enlister::run, {}};

void addPanelFlow(std::vector<FlowStep>& steps, const std::string& name, const PanelFlow& f,
                  const std::vector<simdesk::RequestPattern>& actsAfterFailed = {},
                  const std::vector<std::string>& firstMatches = {}) {
  steps.push_back({name + " prepare",
                   f.tool,
                   [&f](SimDesk& sim, const SceneEdit& edit) { f.scene(sim, edit); },
                   [&f](SimDesk& sim, P& p) { return f.step(sim, p, "prepare"); },
                   {1},
                   nullptr,
                   actsAfterFailed,
                   firstMatches});
  steps.push_back({"panel-pilot adapter (" + name + ")",
                   "panel-pilot",
                   [&f](SimDesk& sim, const SceneEdit& edit) { f.prepared(sim, edit); },
                   [&f](SimDesk& sim, P& p) { return pilotRun(p, f.pilotArgs(sim)); },
                   {1},
                   nullptr,
                   {}});
  steps.push_back({"panel-pilot prefill (" + name + ")",
                   "panel-pilot",
                   [&f](SimDesk& sim, const SceneEdit& edit) { f.prepared(sim, edit); },
                   [&f](SimDesk& sim, P& p) { return pilotRun(p, f.pilotArgs(sim, "prefill")); },
                   {1},
                   nullptr,
                   {}});
  steps.push_back({name + " finish",
                   f.tool,
                   [&f](SimDesk& sim, const SceneEdit& edit) { f.chosen(sim, edit); },
                   [&f](SimDesk& sim, P& p) { return f.step(sim, p, "finish"); },
                   {1},
                   nullptr,
                   actsAfterFailed,
                   firstMatches});
}

// One agent-courier request on a scene of its own; the request's bundle is a name under the
// desktop's bundle root. A control the hit test does not find at its point is pressed through
// accessibility instead (a link never is), also when the hit test itself or the climb from the
// element it found failed; a control whose enabled state cannot be read is clicked; a row title
// whose frame cannot be read is focused and scrolled into view before its hover.
void addCourierStep(std::vector<FlowStep>& steps, const std::string& name, const char* scene,
                    json request) {
  steps.push_back({name,
                   "agent-courier",
                   [scene](SimDesk& sim, const SceneEdit& edit) { loadScene(sim, scene, edit); },
                   [request](SimDesk& sim, P& p) {
                     json r = request;
                     r["bundle"] = sim.bundle(r["bundle"].get<std::string>());
                     return courierRun(p, r);
                   },
                   {2, 3},
                   nullptr,
                   {{Op::ElementAtPosition, {}},
                    {Op::CopyAttribute, "AXParent"},
                    {Op::CopyAttribute, "AXEnabled"},
                    {Op::CopyAttribute, "AXPosition"},
                    {Op::CopyAttribute, "AXSize"}},
                   kCourierFirstMatches});
}

// sidebar-pruner: the addon's calls as its worker thread makes them (the host's main thread
// runs its steps in place), on Codex with the project alpha. A call is resolved (with a token,
// for prepareQuiet) or rejected with its code and message; the quiet removal is the host's pair
// of calls, prepareQuiet and then commit or cancel with its token.
namespace codex {
using pruner::Call;
using pruner::Operation;

constexpr const char* kProject = "cx-li-alpha";
constexpr const char* kFinalPress = "cx-confirm-alpha-remove";

ToolAnswer answer(const Call& c, const char* result) {
  if (!c.error.empty()) return {{1, "", std::string(pruner::rejectionCode(c)) + " " + c.error}};
  return {{0, result, ""}};
}

// The session table outlives every desktop of a sweep, so that no expiry fires into a dead one.
Call perform(P& p, pruner::QuietSessions& sessions, Call c) {
  pruner::Pruner context{p, {[](const std::function<bool()>& step) { return step(); }}, sessions};
  pruner::execute(context, c);
  return c;
}
Call onAlpha(Operation operation) {
  Call c;
  c.operation = operation;
  c.name = "alpha";
  c.root = "/Users/mei/Projects/alpha";
  c.projectId = "42";
  return c;
}

ToolAnswer quiet(SimDesk& sim, P& p, pruner::QuietSessions& sessions, Operation then) {
  Call prepared = perform(p, sessions, onAlpha(Operation::PrepareQuiet));
  if (!prepared.error.empty()) return answer(prepared, "");
  const size_t second = sim.desk.log().size();
  Call c;
  c.operation = then;
  c.token = prepared.token;
  ToolAnswer a = answer(perform(p, sessions, c), "resolved");
  a.laterCalls.push_back(second);
  return a;
}

// The project stays after a call that does not remove it and after a rejection that submitted
// nothing (an unknown result may be either), and the final press is made at most once. A
// resolved removal may leave it: a final press that answered -25204 counts as made.
void checkRemoval(SimDesk& sim, const ToolAnswer& a, bool removes) {
  bool gone = !sim.desk.find(kProject);
  int64_t finalPresses = sim.desk.log().presses(kFinalPress);
  EXPECT_LE(finalPresses, 1);
  if (a.status == 0) {
    if (!removes) {
      EXPECT_FALSE(gone) << "resolved";
    }
  } else if (!a.err.starts_with(pruner::kResultUnknown)) {
    EXPECT_FALSE(gone) << a.err;
    EXPECT_EQ(finalPresses, 0) << a.err;
  }
}

// Like group-binder, the pruner's searches take an element whose read fails as missing, and its
// press refuses only a control that reads as disabled.
void addCall(std::vector<FlowStep>& steps, const std::string& name,
             std::function<ToolAnswer(SimDesk&, P&, pruner::QuietSessions&)> run, bool removes) {
  auto sessions = std::make_shared<pruner::QuietSessions>();
  steps.push_back(
      {"Codex " + name,
       "sidebar-pruner",
       [](SimDesk& sim, const SceneEdit& edit) { loadScene(sim, "codex-main.json", edit); },
       [sessions, run](SimDesk& sim, P& p) { return run(sim, p, *sessions); },
       {1},
       [removes](SimDesk& sim, const ToolAnswer& a) { checkRemoval(sim, a, removes); },
       {{Op::CopyAttributes, {}}, {Op::CopyAttribute, "AXEnabled"}}});
}

void addFlows(std::vector<FlowStep>& steps) {
  auto single = [](Operation operation, const char* result) {
    return [operation, result](SimDesk&, P& p, pruner::QuietSessions& sessions) {
      return answer(perform(p, sessions, onAlpha(operation)), result);
    };
  };
  addCall(steps, "inspect", single(Operation::Inspect, "resolved"), false);
  addCall(steps, "remove", single(Operation::Remove, "resolved"), true);
  addCall(
      steps, "quiet removal",
      [](SimDesk& sim, P& p, pruner::QuietSessions& s) {
        return quiet(sim, p, s, Operation::CommitQuiet);
      },
      true);
  addCall(
      steps, "quiet removal cancelled",
      [](SimDesk& sim, P& p, pruner::QuietSessions& s) {
        return quiet(sim, p, s, Operation::CancelQuiet);
      },
      false);
}
}  // namespace codex

}  // namespace

void loadScene(SimDesk& sim, const std::string& file, const SceneEdit& edit) {
  std::string readError;
  auto scene = readScene(file, edit, readError);
  ASSERT_TRUE(scene) << readError;
  auto error = sim.desk.load(*scene, sim.root.path());
  ASSERT_FALSE(error) << *error;
}

std::vector<const FlowStep*> flowStepCases() {
  static const std::vector<FlowStep> steps = flowSteps();
  std::vector<const FlowStep*> cases;
  for (const auto& step : steps) cases.push_back(&step);
  return cases;
}

std::vector<FlowStep> flowSteps() {
  std::vector<FlowStep> steps = {
      {"TRAE prepareProject",
       "agent-courier",
       trae::scene,
       [](SimDesk& sim, P& p) { return courierRun(p, trae::request(sim, "prepareProject")); },
       {2, 3},
       nullptr,
       {},
       kCourierFirstMatches},
      {"panel-pilot adapter (TRAE)",
       "panel-pilot",
       trae::prepared,
       [](SimDesk& sim, P& p) { return pilotRun(p, trae::pilotArgs(sim)); },
       {1},
       nullptr,
       {}},
      {"TRAE finishProject",
       "agent-courier",
       trae::chosen,
       [](SimDesk& sim, P& p) { return courierRun(p, trae::request(sim, "finishProject")); },
       {2, 3},
       nullptr,
       {},
       kCourierFirstMatches},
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
       nullptr,
       {},
       kCourierFirstMatches},
  };
  // group-binder's snapshots take an element whose read fails as missing with its subtree, and
  // its press refuses only a control that reads as disabled.
  // Its selector, the sidebar-expand button, the menu's create item and the form's link-folder
  // and save buttons are the first nodes so labelled.
  addPanelFlow(steps, "WorkBuddy group", kGroup,
               {{Op::CopyAttributes, {}}, {Op::CopyAttribute, "AXEnabled"}},
               {"wb-group-selector", "wb-expand-sidebar", "wb-menu-create", "wb-link-folder",
                "wb-form-save"});
  // Its mode switch to Qwen Go, the local-mode check box and the new-project button are the first
  // elements so labelled.
  addPanelFlow(steps, "Qwen local project", kQwenProject, {},
               {"qw-mode-go", "qw-mode-local", "qw-local-new"});
  auto with = [](json base, json more) {
    base.update(more);
    return base;
  };
  const json site = {{"provider", "trae"},
                     {"bundle", "TRAE.app"},
                     {"project", "corvane-site"},
                     {"root", "/Users/demo/Projects/corvane-site"},
                     {"projectId", "p-1"}};
  addCourierStep(steps, "TRAE list", "trae-agent-sidebar.json", with(site, {{"action", "list"}}));
  addCourierStep(steps, "TRAE open", "trae-agent-sidebar.json",
                 with(site, {{"action", "open"}, {"external", "task-3f9a08"}}));
  addCourierStep(steps, "TRAE verify", "trae-agent-sidebar.json",
                 with(site, {{"action", "verify"},
                             {"external", "task-3f9a02"},
                             {"marker", "[corvane:brief-site-2]"}}));
  addCourierStep(steps, "TRAE openProject", "trae-agent-sidebar.json",
                 with(site, {{"action", "openProject"}}));
  const json corvane = {
      {"project", "corvane"}, {"root", "/Users/demo/Projects/corvane"}, {"projectId", "p-1"}};
  addCourierStep(
      steps, "WorkBuddy list", "workbuddy-projects.json",
      with(corvane, {{"provider", "workbuddy"}, {"bundle", "WorkBuddy.app"}, {"action", "list"}}));
  addCourierStep(
      steps, "Qwen list", "qwen-projects.json",
      with(corvane, {{"provider", "qianwen"}, {"bundle", "千问.app"}, {"action", "list"}}));
  const json create = {{"root", "/Users/mei/Projects/corvane"},
                       {"project", "corvane"},
                       {"projectId", "ws-1:p-corvane"},
                       {"action", "create"}};
  addCourierStep(
      steps, "WorkBuddy create", "workbuddy-home.json",
      with(create, {{"provider", "workbuddy"},
                    {"bundle", "WorkBuddy.app"},
                    {"message", "请先读 docs/architecture.md。\r\n\r\n然后运行 scripts/test。"}}));
  addCourierStep(steps, "Qwen create", "qwen-local.json",
                 with(create, {{"provider", "qianwen"},
                               {"bundle", "千问.app"},
                               {"message", "检查 README\n\n然后  提交"}}));
  addCourierStep(steps, "TRAE create", "trae-new-task.json",
                 with(create, {{"provider", "trae"},
                               {"bundle", "TRAE.app"},
                               {"message", "为 corvane 写一个发布清单。\n\n- 版本号"}}));
  codex::addFlows(steps);
  return steps;
}

}  // namespace testsupport
