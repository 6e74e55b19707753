// Binding a folder to a new TRAE project, as the host runs it: agent-courier "prepareProject",
// panel-pilot in adapter mode, agent-courier "finishProject", each a process of its own against
// one served TRAE Agent scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "simdesk/open_panel.h"
#include "tests/support/answers.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::expectDone;
using testsupport::expectFailed;
using testsupport::Keys;
using testsupport::ProcessResult;

constexpr const char* kFormAlreadyOpen = "TRAE Agent 已有项目表单，请先完成或取消，再重试。";
constexpr const char* kMismatch = "TRAE 项目表单中的名称或文件夹不符，已停止创建。";

class TraeProjectFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    simdesk::installOpenPanel(sim.desk);
    auto error =
        sim.desk.loadFile(testsupport::scenePath("trae-agent-project.json"), sim.root.path());
    ASSERT_FALSE(error) << *error;
    simdesk::Scene other;
    other.add(testsupport::bystander());
    error = sim.desk.load(other, sim.root.path());
    ASSERT_FALSE(error) << *error;
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, sim.root / "site-link");
    served = std::make_unique<testsupport::ServedDesktop>(sim.desk);
    ASSERT_TRUE(served->ok()) << served->error();
  }

  ProcessResult courier(const std::string& action, const std::string& root) {
    json request = {{"provider", "trae"},    {"bundle", sim.bundle("TRAE.app")},
                    {"root", root},          {"project", "corvane-site"},
                    {"projectId", "p-site"}, {"action", action}};
    return served->run("agent-courier", {}, request.dump());
  }
  ProcessResult prepare() { return courier("prepareProject", folder); }
  ProcessResult finish(const std::string& root) { return courier("finishProject", root); }
  ProcessResult pilot() {
    return served->run("panel-pilot", {sim.bundle("TRAE.app"), folder, "adapter"});
  }

  // A project dialog is open: "prepareProject" fails before it presses or writes anything.
  void expectPrepareRefusedUntouched() {
    sim.desk.clearLog();
    expectFailed(prepare(), 2, kFormAlreadyOpen);
    const simdesk::Log log = sim.desk.log();
    EXPECT_EQ(log.count("performAction", {}, "AXPress"), 0);
    EXPECT_EQ(log.count("setAttribute", "trae-form-name"), 0);
    EXPECT_FALSE(sim.desk.find("openPanel"));
  }
  // "finishProject" that stops at its checks: nothing pressed or typed, the form left open.
  void expectFinishRefusedUntouched(const std::string& root) {
    sim.desk.clearLog();
    expectFailed(finish(root), 2, kMismatch);
    const simdesk::Log log = sim.desk.log();
    EXPECT_EQ(log.count("press"), 0);
    EXPECT_EQ(log.count("setAttribute", "trae-form-name"), 0);
    EXPECT_EQ(log.count("postKey") + log.count("postMouse"), 0);
    EXPECT_TRUE(sim.desk.shown("trae-project-form"));
    EXPECT_FALSE(projectInSidebar());
  }
  // The presses every tool made that the desktop answered, in order.
  Keys pressed() { return sim.desk.log().pressed(); }
  bool projectInSidebar() {
    return sim.desk.shown("trae-row-site") &&
           sim.desk.attribute("trae-row-site-name", "AXValue") == platform::Value("corvane-site");
  }

  testsupport::SimDesk sim;
  const std::string folder = sim.root / "Projects/corvane-site";
  std::unique_ptr<testsupport::ServedDesktop> served;
};

TEST_F(TraeProjectFlow, PrepareChooseFinishEndsWithTheProjectInTheSidebar) {
  expectDone(prepare(), "{}\n");
  EXPECT_TRUE(sim.desk.shown("openPanel"));
  EXPECT_EQ(sim.desk.attribute("trae-form-name", "AXValue"), platform::Value("corvane-site"));
  EXPECT_FALSE(projectInSidebar());

  expectDone(pilot(), "selected\n");
  EXPECT_FALSE(sim.desk.find("openPanel"));
  EXPECT_EQ(sim.desk.attribute("trae-form-folder", "AXValue"),
            platform::Value(fs::canonical(folder).string()));

  // The host may name the folder in another spelling of the same directory.
  expectDone(finish((sim.root / "site-link") + "/"), "{}\n");
  EXPECT_FALSE(sim.desk.find("trae-project-form"));
  EXPECT_TRUE(projectInSidebar());

  const simdesk::Log log = sim.desk.log();
  EXPECT_EQ(log.pressed(), (Keys{"trae-show-sidebar", "trae-new-project", "trae-menu-local",
                                 "trae-form-add-folder", "openPanel.ok", "trae-form-create"}));
  EXPECT_EQ(log.count("setAttribute", "trae-form-name", "AXValue"), 1);
}

TEST_F(TraeProjectFlow, FinishRefusesAFolderOtherThanTheRequestsAndCreatesNothing) {
  expectDone(prepare(), "{}\n");
  expectDone(pilot(), "selected\n");
  expectFinishRefusedUntouched(sim.root / "Projects");
}

TEST_F(TraeProjectFlow, UserWhoSwitchedAwayBetweenTheRequestsGetsNoProject) {
  expectDone(prepare(), "{}\n");
  sim.desk.userActivate(sim.pid("notes"));
  sim.desk.clearLog();
  // The folder is never entered while another application is in front...
  expectFailed(pilot(), 1, "未看到客户端的本地文件夹选择窗口。请从「本地项目」入口重试。\n");
  EXPECT_EQ(pressed(), Keys{});
  EXPECT_TRUE(sim.desk.shown("openPanel"));
  // ...so the form shows no folder, and finishing it creates nothing.
  expectFinishRefusedUntouched(folder);
}

TEST_F(TraeProjectFlow, FormOfAnEarlierRunRefusesANewPrepare) {
  expectDone(prepare(), "{}\n");
  sim.desk.closeWindow("openPanel");  // the user closed the panel, not the form
  expectPrepareRefusedUntouched();
}

TEST_F(TraeProjectFlow, ProjectDetailsLeftOpenRefuseAPrepare) {
  // Opened from the sidebar, which is therefore shown.
  sim.desk.hide("trae-show-sidebar");
  sim.desk.show("trae-sidebar");
  sim.desk.show("trae-project-details");
  expectPrepareRefusedUntouched();
}

TEST_F(TraeProjectFlow, FormKeptOpenAfterCreateFailsAfterEightSeconds) {
  expectDone(prepare(), "{}\n");
  expectDone(pilot(), "selected\n");
  // TRAE turns the project down now and keeps its form open.
  sim.desk.remove("trae-form-create");
  sim.desk.append("trae-project-form",
                  simdesk::node("AXButton", "trae-form-create").title("创建项目").enabled(true));
  sim.desk.clearLog();
  const double start = sim.desk.now();
  expectFailed(finish(folder), 2, "TRAE 尚未完成创建，请查看项目表单的提示。");
  EXPECT_GE(sim.desk.now() - start, 8);
  // Only create is pressed: the form is never cancelled, it stays for the user to read.
  EXPECT_EQ(pressed(), Keys{"trae-form-create"});
  EXPECT_TRUE(sim.desk.shown("trae-project-form"));
  EXPECT_FALSE(projectInSidebar());
}

}  // namespace
