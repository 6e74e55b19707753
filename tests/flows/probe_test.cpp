// The probe of each tool's recognisers, on every scene of its client: one line per search, and
// not one act (the desktop's log). On a copy of a scene with one label changed, exactly the
// search that keys on it turns "not found".
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "courier/courier.h"
#include "enlister/enlister.h"
#include "group-binder/binder.h"
#include "panel/pilot.h"
#include "pruner/call.h"
#include "pruner/pruner.h"
#include "pruner/sessions.h"
#include "simdesk/entry_text.h"
#include "simdesk/open_panel.h"
#include "tests/support/in_process.h"
#include "tests/support/scene.h"

namespace {

using testsupport::SimDesk;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A tool's probe: its name on the desktop and how it is asked on a desktop, answering its lines.
struct Prober {
  std::string tool;
  std::function<std::vector<std::string>(SimDesk&)> lines;
};

// A tool that answers a word: `TOOL probe BUNDLE`.
Prober byArguments(const std::string& tool,
                   int (*run)(platform::Platform&, const std::vector<std::string>&, std::istream&,
                              std::ostream&, std::ostream&),
                   const std::string& bundle) {
  return {tool, [=](SimDesk& sim) {
            auto answer = testsupport::runInProcess([&](auto& in, auto& out, auto& err) {
              return run(sim.tool(tool), {"probe", sim.bundle(bundle)}, in, out, err);
            });
            EXPECT_EQ(answer.status, 0) << answer.err;
            return linesOf(answer.out);
          }};
}

// agent-courier: the request's action "probe"; its answer's "probe" lines.
Prober courierProbe(const std::string& provider, const std::string& bundle,
                    const std::string& project) {
  return {"agent-courier", [=](SimDesk& sim) {
            const nlohmann::json request = {{"provider", provider},
                                            {"bundle", sim.bundle(bundle)},
                                            {"root", "/Users/demo/Projects/" + project},
                                            {"project", project},
                                            {"projectId", "p-1"},
                                            {"action", "probe"}};
            auto answer = testsupport::runInProcess(
                [&](auto& in, auto& out, auto& err) {
                  return courier::run(sim.tool("agent-courier"), in, out, err);
                },
                request.dump());
            EXPECT_EQ(answer.status, 0) << answer.err;
            std::vector<std::string> lines;
            auto json = nlohmann::json::parse(answer.out, nullptr, false);
            if (json.is_object() && json["probe"].is_array())
              for (const auto& line : json["probe"]) lines.push_back(line);
            return lines;
          }};
}

// sidebar-pruner: the addon's probe call, as the worker runs it.
Prober prunerProbe(const std::string& name) {
  return {"sidebar-pruner", [=](SimDesk& sim) {
            pruner::QuietSessions sessions;
            pruner::Pruner context{sim.tool("sidebar-pruner"),
                                   {[](const std::function<bool()>& step) { return step(); }},
                                   sessions};
            pruner::Call call;
            call.operation = pruner::Operation::Probe;
            call.name = name;
            call.root = "/Users/mei/Projects/" + name;
            call.projectId = "42";
            pruner::execute(context, call);
            EXPECT_EQ(call.error, "");
            return linesOf(call.report);
          }};
}

const Prober kBinder = byArguments("group-binder", binder::run, "WorkBuddy.app");
const Prober kEnlister = byArguments("folder-enlister", enlister::run, "千问.app");
const Prober kPilot = byArguments("panel-pilot", panel::run, "WorkBuddy.app");

// The tool read, and set up its attach; it pressed, typed, clicked, wrote, activated and
// touched the pasteboard not once.
void expectNoAct(const simdesk::Log& log, const std::string& tool) {
  static const std::vector<std::string> kReads = {
      "copyAttribute",       "copyAttributes",     "actionNames",         "elementAtPosition",
      "setMessagingTimeout", "isProcessTrusted",   "runningApplications", "frontmostApplication",
      "application",         "currentApplication", "checkSignature",      "wait"};
  for (const auto& e : testsupport::actionsBy(log, tool)) {
    if (simdesk::isSetupWrite(e.op, e.name, e.node)) continue;
    EXPECT_NE(std::find(kReads.begin(), kReads.end(), e.op), kReads.end())
        << tool << " acted: " << e.op << " " << e.path << " " << e.name;
  }
}

struct OnScene {
  Prober prober;
  std::string scene;
  testsupport::SceneEdit edit = {};
  bool panelShown = false;  // the scene's open panel shown, as the client's start shows it
};

TEST(Probe, EveryRecogniserOfEveryClientSceneReportedAndNothingActedOn) {
  const auto formOpen = testsupport::showingTemplate("wb-modal-host", "group-form");
  const OnScene cases[] = {
      {kBinder, "workbuddy-main.json"},
      {kBinder, "workbuddy-group.json"},
      {kBinder, "workbuddy-group.json", formOpen},
      {kBinder, "workbuddy-home.json"},
      {kBinder, "workbuddy-projects.json"},
      {kBinder, "workbuddy-panel.json"},
      {kEnlister, "qwen-main.json"},
      {kEnlister, "qwen-local.json"},
      {kEnlister, "qwen-local-project.json"},
      {kEnlister, "qwen-projects.json"},
      {kPilot, "workbuddy-panel.json", {}, true},
      {courierProbe("workbuddy", "WorkBuddy.app", "corvane"), "workbuddy-projects.json"},
      {courierProbe("workbuddy", "WorkBuddy.app", "corvane"), "workbuddy-home.json"},
      {courierProbe("workbuddy", "WorkBuddy.app", "corvane"), "workbuddy-main.json"},
      {courierProbe("qianwen", "千问.app", "corvane"), "qwen-projects.json"},
      {courierProbe("qianwen", "千问.app", "corvane"), "qwen-local.json"},
      {courierProbe("trae", "TRAE.app", "corvane-site"), "trae-agent-sidebar.json"},
      {courierProbe("trae", "TRAE.app", "corvane-site"), "trae-agent-project.json"},
      {courierProbe("trae", "TRAE.app", "corvane"), "trae-new-task.json"},
      {courierProbe("trae", "TRAE.app", "corvane"), "trae-agent.json"},
      {courierProbe("trae", "TRAE.app", "corvane"), "trae-ide.json"},
      {prunerProbe("alpha"), "codex-main.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prober.tool + " on " + c.scene);
    SimDesk sim(c.scene, c.edit);
    ASSERT_TRUE(sim.ok()) << sim.error();
    if (c.panelShown) simdesk::signalStart(sim.desk);
    sim.desk.clearLog();
    auto lines = c.prober.lines(sim);
    EXPECT_GE(lines.size(), 3u);
    int found = 0;
    for (const auto& line : lines) {
      std::cout << "  " << c.prober.tool << " probe on " << c.scene << ": " << line << "\n";
      EXPECT_TRUE(line.starts_with("found      ") || line.starts_with("not found  ") ||
                  line.starts_with("ambiguous  "))
          << line;
      found += line.starts_with("found      ");
    }
    EXPECT_GT(found, 0);
    expectNoAct(sim.desk.log(), c.prober.tool);
  }
}

// The probe's lines on a scene and on its changed copy, where they differ (before, after); the
// same number of lines on both, and exactly one of them changed.
std::vector<std::pair<std::string, std::string>> changedLines(const Prober& prober,
                                                              SimDesk& original, SimDesk& changed) {
  const auto before = prober.lines(original);
  const auto after = prober.lines(changed);
  std::vector<std::pair<std::string, std::string>> out;
  EXPECT_EQ(before.size(), after.size());
  if (before.size() != after.size()) return out;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) out.emplace_back(before[i], after[i]);
  EXPECT_EQ(out.size(), 1u);
  return out;
}

// A label changed in a copy of a scene, as a client update changes one.
struct Renamed {
  Prober prober;
  std::string scene, key, attribute, to;
  std::string recogniser;  // the line's text after its first word(s)
  bool formOpen = false;
};

testsupport::SceneEdit renaming(const Renamed& r, bool renamed) {
  return [r, renamed](simdesk::Scene& scene) {
    if (r.formOpen) testsupport::showingTemplate("wb-modal-host", "group-form")(scene);
    if (!renamed) return;
    simdesk::NodeSpec* n = testsupport::findNode(scene, r.key);
    ASSERT_TRUE(n) << r.key;
    for (auto& a : n->attrs)
      if (a.name == r.attribute) a.value = r.to;
  };
}

TEST(Probe, OneLabelChangedTurnsExactlyTheRecogniserThatKeysOnItNotFound) {
  const Renamed cases[] = {
      {kBinder, "workbuddy-group.json", "wb-link-folder", "AXTitle", "关联本地文件夹",
       "the new-group dialog's button \"关联电脑上的文件夹\"", true},
      {kBinder, "workbuddy-main.json", "wb-new-task", "AXTitle", "新任务", "the new-task entry"},
      {kEnlister, "qwen-local-project.json", "qw-welcome-new", "AXTitle", "新项目",
       "the new-project button (AXButton \"新建项目\")"},
      {kEnlister, "qwen-local-project.json", "qw-mode-go", "AXTitle", "千问 Go",
       "the 千问Go! mode switch (AXRadioButton \"千问Go!\")"},
      {courierProbe("trae", "TRAE.app", "corvane-site"), "trae-agent-sidebar.json",
       "trae-new-project", "AXTitle", "新项目", "the sidebar's new-project control"},
      {courierProbe("qianwen", "千问.app", "corvane"), "qwen-projects.json", "qw-local", "AXTitle",
       "本地模式", "Qwen's local mode control"},
  };
  for (const auto& r : cases) {
    SCOPED_TRACE(r.prober.tool + " on " + r.scene + " with " + r.key + " renamed");
    SimDesk original(r.scene, renaming(r, false)), renamed(r.scene, renaming(r, true));
    ASSERT_TRUE(original.ok() && renamed.ok()) << original.error() << renamed.error();
    for (const auto& [before, after] : changedLines(r.prober, original, renamed)) {
      EXPECT_TRUE(before.starts_with("found      " + r.recogniser + ": ")) << before;
      EXPECT_EQ(after, "not found  " + r.recogniser);
    }
  }
}

// A second element that the tool keys on alike (a client update that adds one): the probe reports
// that search as ambiguous, with both places, and every other line as it was.
struct Doubled {
  Prober prober;
  std::string scene, parent, key;  // the node `key` is copied into `parent`, after its children
  std::string recogniser;
};

TEST(Probe, ASecondMatchTurnsExactlyItsRecogniserAmbiguous) {
  const Doubled cases[] = {
      {kBinder, "workbuddy-main.json", "wb-sidebar", "wb-new-task", "the new-task entry"},
      {kEnlister, "qwen-local-project.json", "qw-welcome-card", "qw-welcome-new",
       "the new-project button (AXButton \"新建项目\")"},
  };
  for (const auto& d : cases) {
    SCOPED_TRACE(d.prober.tool + " on " + d.scene + " with " + d.key + " twice");
    SimDesk original(d.scene);
    SimDesk doubled(d.scene, [&](simdesk::Scene& scene) {
      simdesk::NodeSpec* parent = testsupport::findNode(scene, d.parent);
      simdesk::NodeSpec* node = testsupport::findNode(scene, d.key);
      ASSERT_TRUE(parent && node) << d.parent << " " << d.key;
      simdesk::NodeSpec copy = *node;
      copy.key += "-again";
      parent->children.push_back(copy);
    });
    ASSERT_TRUE(original.ok() && doubled.ok()) << original.error() << doubled.error();
    for (const auto& [before, after] : changedLines(d.prober, original, doubled)) {
      EXPECT_TRUE(before.starts_with("found      " + d.recogniser + ": ")) << before;
      EXPECT_TRUE(after.starts_with("ambiguous  " + d.recogniser + ": 2 matches: ")) << after;
    }
  }
}

}  // namespace
