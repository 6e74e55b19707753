// Binding a folder to a new WorkBuddy task group, as the host runs it: group-binder prepare,
// panel-pilot in adapter mode, group-binder finish, each a process of its own against one served
// WorkBuddy group scene.
#include <gtest/gtest.h>

#include "tests/support/served_flow.h"

namespace {

using testsupport::expectDone;
using testsupport::expectFailed;
using testsupport::Keys;
using testsupport::ProcessResult;

class GroupBindingFlow : public testsupport::ServedFlow {
 protected:
  GroupBindingFlow() : ServedFlow("workbuddy-group.json", "WorkBuddy.app") {}

  ProcessResult binder(const std::string& verb) { return binderFor(verb, folder); }
  ProcessResult binderFor(const std::string& verb, const std::string& path) {
    return served->run("group-binder", {verb, bundle(), path, name});
  }
  // The open panels the desktop shows, as `simdesk dump` lists them.
  size_t openPanels() const {
    const std::string dump = sim.desk.dump();
    size_t n = 0;
    for (size_t at = dump.find("open-panel"); at != std::string::npos;
         at = dump.find("open-panel", at + 1))
      ++n;
    return n;
  }
  // finish while the open panel is still up: the user is told of the panel, not asked to sign
  // in, nothing is pressed and the form is kept.
  void expectFinishToldOfThePanel() {
    sim.desk.clearLog();
    const double start = sim.desk.now();
    expectFailed(binder("finish"), "WorkBuddy 仍显示文件夹选择窗口，请先完成或取消，再重试。");
    EXPECT_GE(sim.desk.now() - start, 8);
    EXPECT_EQ(sim.desk.log().count("performAction"), 0);
    EXPECT_TRUE(sim.desk.shown("openPanel"));
    EXPECT_TRUE(sim.desk.find("wb-group-form"));
  }
  void userConfirmsThePanel() {
    platform::Platform& user = sim.tool("user-test");
    ASSERT_EQ(platform::performAction(sim.desk.handle(user, "openPanel.ok"), "AXPress"),
              platform::kAXErrorSuccess);
  }
  std::optional<platform::Value> value(const std::string& key, const std::string& attribute) {
    return sim.desk.attribute(key, attribute);
  }
  bool groupSaved() {
    return sim.desk.find("wb-menu-saved-group") &&
           value("wb-menu-saved-group", "AXTitle") == platform::Value(name) &&
           value("wb-saved-group-name", "AXValue") == platform::Value(name);
  }
  // A finish that stops at its first check: nothing pressed or typed, the form as it was.
  void expectFinishRefusedUntouched() {
    sim.desk.clearLog();
    expectFailed(binder("finish"), "WorkBuddy 尚未显示对应的分组名称和所选目录，已保留草稿。");
    const simdesk::Log log = sim.desk.log();
    EXPECT_EQ(log.count("performAction"), 0);
    EXPECT_EQ(log.count("setAttribute", "wb-group-name"), 0);
    EXPECT_TRUE(log.events().empty());
    EXPECT_TRUE(sim.desk.shown("wb-group-form"));
    EXPECT_EQ(value("wb-group-name", "AXValue"), platform::Value(name));
    EXPECT_FALSE(groupSaved());
  }

  const std::string name = "Corvane 站点 2";
};

TEST_F(GroupBindingFlow, PrepareChooseFinishEndsWithTheGroupConfirmed) {
  expectDone(binder("prepare"), "picker\n");
  EXPECT_TRUE(sim.desk.shown("openPanel"));
  EXPECT_EQ(value("wb-group-name", "AXValue"), platform::Value(name));

  expectDone(pilot(), "selected\n");
  EXPECT_FALSE(sim.desk.find("openPanel"));
  EXPECT_EQ(value("wb-group-folder", "AXValue"), platform::Value("corvane-site"));

  expectDone(binder("finish"), "confirmed\n");
  EXPECT_FALSE(sim.desk.find("wb-group-form"));
  EXPECT_TRUE(groupSaved());
  EXPECT_FALSE(sim.desk.shown("wb-group-menu"));

  const simdesk::Log log = sim.desk.log();
  EXPECT_EQ(log.pressed(), (Keys{"wb-expand-sidebar", "wb-new-task", "wb-group-selector",
                                 "wb-menu-create", "wb-link-folder", "openPanel.ok", "wb-form-save",
                                 "wb-group-selector", "wb-group-selector"}));
  EXPECT_EQ(log.count("setAttribute", "wb-group-name", "AXValue"), 1);
}

// Every snapshot starts with one read of the focused window. The scene's controls answer after
// 0.2 to 0.5 s, so the waits look 4, 5, 3 and 5 times while prepare opens the sidebar, the new
// task, the menu and the form, and 6 and 3 times while finish sees the form close and the menu
// open; beyond those, each run walks the page once, and once only, for its first steps.
TEST_F(GroupBindingFlow, EachRunWalksThePageOnlyWhenItsWaitsLook) {
  auto walks = [&] { return sim.desk.log().count("copyAttribute", {}, "AXFocusedWindow"); };
  expectDone(binder("prepare"), "picker\n");
  EXPECT_EQ(walks(), 1 + 4 + 5 + 3 + 5 + 1);
  expectDone(pilot(), "selected\n");
  sim.desk.clearLog();
  expectDone(binder("finish"), "confirmed\n");
  EXPECT_EQ(walks(), 1 + 6 + 3);
}

TEST_F(GroupBindingFlow, ACancelledPanelLeavesTheNamedFormForTheUser) {
  expectDone(binder("prepare"), "picker\n");
  sim.desk.closeWindow("openPanel");  // the user cancelled the panel
  expectFinishRefusedUntouched();
}

TEST_F(GroupBindingFlow, UserWhoSwitchedAwayBetweenTheRunsGetsNoGroup) {
  expectDone(binder("prepare"), "picker\n");
  sim.desk.userActivate(sim.pid("notes"));
  sim.desk.clearLog();
  expectFailed(pilot(), "未看到客户端的本地文件夹选择窗口。请从「本地项目」入口重试。");
  EXPECT_EQ(sim.desk.log().pressed(), Keys{});
  EXPECT_TRUE(sim.desk.shown("openPanel"));
  sim.desk.closeWindow("openPanel");
  expectFinishRefusedUntouched();
}

TEST_F(GroupBindingFlow, ASecondPrepareOverTheNamedFormStopsAndKeepsIt) {
  expectDone(binder("prepare"), "picker\n");
  expectDone(pilot(), "selected\n");
  sim.desk.clearLog();
  expectFailed(binder("prepare"), "WorkBuddy 有已填写的其他分组资料，请先保存或取消。");
  EXPECT_EQ(sim.desk.log().count("performAction", {}, "AXPress"), 0);
  EXPECT_EQ(value("wb-group-folder", "AXValue"), platform::Value("corvane-site"));
  // The form is still there to finish.
  expectDone(binder("finish"), "confirmed\n");
}

// panel-pilot entered the folder and left the panel for the user to confirm ("prepared").
TEST_F(GroupBindingFlow, FinishBeforeTheUserConfirmsAPreparedPanelSaysSo) {
  expectDone(binder("prepare"), "picker\n");
  expectDone(served->run("panel-pilot", {bundle(), folder, "prefill"}), "prepared\n");
  expectFinishToldOfThePanel();
  userConfirmsThePanel();
  expectDone(binder("finish"), "confirmed\n");
  EXPECT_TRUE(groupSaved());
  EXPECT_EQ(openPanels(), 0u);
}

// panel-pilot failed (the user had switched away); the host goes on to finish.
TEST_F(GroupBindingFlow, FinishAfterPanelPilotFailedSaysThePanelIsUp) {
  expectDone(binder("prepare"), "picker\n");
  sim.desk.userActivate(sim.pid("notes"));
  expectFailed(pilot(), "未看到客户端的本地文件夹选择窗口。请从「本地项目」入口重试。");
  sim.desk.userActivate(sim.pid("workbuddy"));
  expectFinishToldOfThePanel();
  expectDone(pilot(), "selected\n");
  expectDone(binder("finish"), "confirmed\n");
  EXPECT_TRUE(groupSaved());
  EXPECT_EQ(openPanels(), 0u);
}

// The host retries prepare while the first prepare's panel is still up (panel-pilot failed):
// the panel counts as another dialog, and no second panel is opened.
TEST_F(GroupBindingFlow, ASecondPrepareWhileThePanelIsUpOpensNoSecondPanel) {
  expectDone(binder("prepare"), "picker\n");
  ASSERT_EQ(openPanels(), 1u);
  sim.desk.clearLog();
  expectFailed(binder("prepare"), "WorkBuddy 已经打开了另一个对话框，请处理后重试。");
  EXPECT_EQ(sim.desk.log().count("performAction"), 0);  // nothing pressed, nothing raised
  EXPECT_EQ(sim.desk.log().count("setAttribute", "wb-group-name"), 0);
  EXPECT_EQ(openPanels(), 1u);

  expectDone(pilot(), "selected\n");
  expectDone(binder("finish"), "confirmed\n");
  EXPECT_TRUE(groupSaved());
  EXPECT_EQ(openPanels(), 0u);
}

// A folder given through a symbolic link is bound: the panel goes to the folder it leads to, and
// WorkBuddy shows that folder.
TEST_F(GroupBindingFlow, AFolderGivenThroughALinkIsBound) {
  const std::string link = sim.root / "Projects/site-link";
  std::filesystem::create_directory_symlink(folder, link);
  expectDone(binderFor("prepare", link), "picker\n");
  expectDone(served->run("panel-pilot", {bundle(), link, "adapter"}), "selected\n");
  EXPECT_EQ(value("wb-group-folder", "AXValue"), platform::Value("corvane-site"));
  expectDone(binderFor("finish", link), "confirmed\n");
  EXPECT_TRUE(groupSaved());
}

}  // namespace
