// prepare over the WorkBuddy group scene: from whatever the window shows to the named form and
// the open panel, and every refusal that keeps what belongs to the user.
#include "group-binder/tests/group_desk.h"

namespace {

using grouptest::expectDone;
using grouptest::expectFailed;
using grouptest::Keys;
using platform::Value;

class Prepare : public grouptest::GroupDesk {
 protected:
  // A refused run: its message, and nothing pressed, written or typed by it.
  void expectRefusedUntouched(const std::string& name, const std::string& message) {
    sim.desk.clearLog();
    expectFailed(prepare(name), message);
    const simdesk::Log log = sim.desk.log();
    EXPECT_EQ(log.count("performAction", {}, "AXPress"), 0);
    EXPECT_EQ(log.count("setAttribute", {}, "AXValue"), 0);
    EXPECT_TRUE(keys().empty());
  }
  // The menu item of a group the user made earlier.
  void addMenuGroup(const std::string& key, const std::string& title, std::string role) {
    ASSERT_TRUE(sim.desk.append("wb-group-menu", simdesk::node(std::move(role), key).title(title)));
  }
};

TEST_F(Prepare, FromACollapsedSidebarToTheNamedFormAndTheOpenPanel) {
  expectDone(prepare(), "picker\n");
  EXPECT_EQ(pressed(), (Keys{"wb-expand-sidebar", "wb-new-task", "wb-group-selector",
                             "wb-menu-create", "wb-link-folder"}));
  EXPECT_EQ(value("wb-group-name"), Value("corvane-site"));
  EXPECT_TRUE(sim.desk.shown("openPanel"));
  // The written value was taken, so nothing was typed; the other copy was never looked at.
  EXPECT_TRUE(keys().empty());
  EXPECT_FALSE(sim.desk.log().wasRead("wbb-group-form"));
  EXPECT_EQ(sim.desk.log().count("setAttribute", "wb-group-name", "AXValue"), 1);
}

TEST_F(Prepare, UsesTheNewTaskPageWhoseEntryIsActive) {
  showNewTaskPage(true);
  expectDone(prepare(), "picker\n");
  EXPECT_EQ(pressed(), (Keys{"wb-group-selector", "wb-menu-create", "wb-link-folder"}));
}

TEST_F(Prepare, OpensANewTaskWhenTheSelectorShowsButTheEntryIsNotActive) {
  showNewTaskPage(false);
  expectDone(prepare(), "picker\n");
  EXPECT_EQ(pressed(),
            (Keys{"wb-new-task", "wb-group-selector", "wb-menu-create", "wb-link-folder"}));
}

TEST_F(Prepare, AnEmptyFormLeftOpenIsCancelledAndMadeAgain) {
  // Untouched, or holding the very name asked for (in another composition).
  for (std::string held : {"", "Cafe\u0301"}) {
    SCOPED_TRACE(held);
    sim.desk.clearLog();
    openForm();
    sim.desk.set("wb-group-name", "AXValue", held);
    expectDone(prepare("Caf\u00e9"), "picker\n");
    EXPECT_EQ(pressed(), (Keys{"wb-form-cancel", "wb-expand-sidebar", "wb-new-task",
                               "wb-group-selector", "wb-menu-create", "wb-link-folder"}));
    EXPECT_EQ(value("wb-group-name"), Value("Caf\u00e9"));
    // Back to where the scene starts, for the next round.
    sim.desk.closeWindow("openPanel");
    sim.desk.remove("wb-group-form");
    sim.desk.hide("wb-sidebar");
    sim.desk.show("wb-expand-sidebar");
    sim.desk.set("wb-new-task", "AXDOMClassList", Value::List{"new-task-btn"});
    sim.desk.hide("wb-home");
    sim.desk.show("wb-task-view");
  }
}

TEST_F(Prepare, AFormHoldingSomethingOfTheUsersIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<void()> fill;
  } cases[] = {
      {"another name", [&] { sim.desk.set("wb-group-name", "AXValue", "周报 Weekly"); }},
      {"a chosen folder",
       [&] {
         sim.desk.set("wb-group-folder", "AXValue", "corvane-site");
         sim.desk.show("wb-group-folder");
       }},
      {"a further field",
       [&] {
         sim.desk.append("wb-group-form",
                         simdesk::node("AXTextField", "wb-form-note").placeholder("备注"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    openForm();
    c.fill();
    expectRefusedUntouched("corvane-site", "WorkBuddy 有已填写的其他分组资料，请先保存或取消。");
    EXPECT_TRUE(sim.desk.shown("wb-group-form"));
    sim.desk.remove("wb-group-form");
  }
}

TEST_F(Prepare, RefusesOverAnotherDialogOrADraft) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<void()> undo;
    const char* message;
  } cases[] = {
      {"a sheet",
       [&] { sim.desk.append("wb-main", simdesk::node("AXSheet", "wb-sheet").desc("导出")); },
       [&] { sim.desk.remove("wb-sheet"); }, "WorkBuddy 已经打开了另一个对话框，请处理后重试。"},
      {"a login dialog",
       [&] {
         sim.desk.append("wb-shell",
                         simdesk::node("AXGroup", "wb-login").subrole("AXApplicationDialog"));
       },
       [&] { sim.desk.remove("wb-login"); }, "WorkBuddy 已经打开了另一个对话框，请处理后重试。"},
      {"typed text", [&] { sim.desk.set("wb-task-input", "AXValue", "再检查一遍 README"); },
       [&] { sim.desk.set("wb-task-input", "AXValue", ""); },
       "WorkBuddy 有未发送的内容，请先处理草稿后重试。"},
      {"an attachment",
       [&] {
         sim.desk.append("wb-task-composer",
                         simdesk::node("AXButton", "wb-attachment").desc("移除附件 brief.pdf"));
       },
       [&] { sim.desk.remove("wb-attachment"); }, "WorkBuddy 有未发送的内容，请先处理草稿后重试。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    expectRefusedUntouched("corvane-site", c.message);
    c.undo();
  }
}

TEST_F(Prepare, ADraftInTheNewTaskIsKept) {
  sim.desk.set("wb-home-input", "AXValue", "把周报发给我");
  expectFailed(prepare(), "WorkBuddy 新建任务中有未发送的内容，已保留草稿。");
  EXPECT_EQ(pressed(), (Keys{"wb-expand-sidebar", "wb-new-task"}));
  EXPECT_EQ(value("wb-home-input"), Value("把周报发给我"));
}

TEST_F(Prepare, AGroupOfThisNameStopsItAndOnlyAMenuItOpenedIsClosed) {
  expectFailed(prepare("corvane"), "WorkBuddy 中已有同名分组，请核对关联的文件夹。");
  EXPECT_EQ(pressed(),
            (Keys{"wb-expand-sidebar", "wb-new-task", "wb-group-selector", "wb-group-selector"}));
  EXPECT_FALSE(sim.desk.shown("wb-group-menu"));

  // The menu the user left open stays open.
  sim.desk.show("wb-group-menu");
  sim.desk.hide("wb-group-menu-closed");
  sim.desk.clearLog();
  expectFailed(prepare("corvane"), "WorkBuddy 中已有同名分组，请核对关联的文件夹。");
  EXPECT_EQ(pressed(), Keys{});
  EXPECT_TRUE(sim.desk.shown("wb-group-menu"));
}

TEST_F(Prepare, APopUpShowingTheNameIsAGroupOfThatName) {
  showNewTaskPage(true);
  sim.desk.set("wb-model-picker", "AXTitle", "corvane-site");
  expectRefusedUntouched("corvane-site", "WorkBuddy 中已有同名分组，请核对关联的文件夹。");
}

TEST_F(Prepare, MenuEntriesThatAreNoGroupNeverCountAsOne) {
  // The selector itself, the create item and the folder item carry these names.
  for (const char* name : {"选择分组", "新建分组", "选择本地文件夹"}) {
    SCOPED_TRACE(name);
    showNewTaskPage(true);
    sim.desk.remove("wb-group-form");
    sim.desk.closeWindow("openPanel");
    sim.desk.clearLog();
    expectDone(prepare(name), "picker\n");
    EXPECT_EQ(value("wb-group-name"), Value(name));
  }
  // A radio-button entry of a group does count.
  sim.desk.remove("wb-group-form");
  sim.desk.closeWindow("openPanel");
  addMenuGroup("wb-menu-radio", "Radio 组", "AXRadioButton");
  expectFailed(prepare("Radio 组"), "WorkBuddy 中已有同名分组，请核对关联的文件夹。");
}

TEST_F(Prepare, OnlyThePagesFirstMenuIsLookedAt) {
  showNewTaskPage(true);
  // A menu of the page that comes before the group menu and stays open.
  sim.desk.append("wb-home-composer", simdesk::node("AXMenu", "wb-model-menu")
                                          .kids({simdesk::node("AXMenuItem").title("混元 Turbo"),
                                                 simdesk::node("AXMenuItem").title("DeepSeek")}));
  const double start = sim.desk.now();
  expectFailed(prepare(), "没有找到 WorkBuddy 的分组选择菜单。");
  EXPECT_EQ(pressed(), Keys{"wb-group-selector"});
  EXPECT_GE(sim.desk.now() - start, 6);
  EXPECT_LT(sim.desk.now() - start, 6.2);
}

TEST_F(Prepare, AMenuWithoutItsCreateItemIsLeftOpen) {
  showNewTaskPage(true);
  sim.desk.remove("wb-menu-create");
  expectFailed(prepare(), "没有找到 WorkBuddy 的分组选择菜单。");
  EXPECT_EQ(pressed(), Keys{"wb-group-selector"});
  EXPECT_TRUE(sim.desk.shown("wb-group-menu"));
}

TEST_F(Prepare, MissingEntriesAndControlsEndItWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(grouptest::GroupScene&)> make;
    const char* message;
    Keys presses;
    double waited;  // seconds the run takes at least, most of it its last wait
  } cases[] = {
      {"no new-task entry and no way to show the sidebar",
       [](auto& s) { s.sim.desk.remove("wb-expand-sidebar"); },
       "未找到 WorkBuddy 侧边栏的「新建任务」。",
       {},
       0},
      {"a sidebar that does not show its entry",
       [](auto& s) { s.sim.desk.remove("wb-new-task"); },
       "未找到 WorkBuddy 侧边栏的「新建任务」。",
       {"wb-expand-sidebar"},
       4},
      {"a new task without a group selector",
       [](auto& s) { s.sim.desk.remove("wb-group-selector"); },
       "已打开 WorkBuddy 新建任务，未找到「选择分组」。",
       {"wb-expand-sidebar", "wb-new-task"},
       8},
      {"a create item that opens no form",
       [](auto& s) { s.sim.desk.remove("wb-modal-host"); },
       "WorkBuddy 没有显示可填写的新建分组表单。",
       {"wb-expand-sidebar", "wb-new-task", "wb-group-selector", "wb-menu-create"},
       10},
      {"a form that comes up holding a name",
       [](auto& s) {
         simdesk::NodeSpec form = s.formTemplate();
         s.part(form, "wb-group-name")->value("周报");
         s.createItemOpens(form);
       },
       "WorkBuddy 没有显示可填写的新建分组表单。",
       {"wb-expand-sidebar", "wb-new-task", "wb-group-selector", "wb-menu-create"},
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    grouptest::GroupScene scene;
    ASSERT_TRUE(scene.sim.ok());
    c.make(scene);
    const double start = scene.sim.desk.now();
    expectFailed(scene.prepare(), c.message);
    EXPECT_EQ(scene.pressed(), c.presses);
    const double took = scene.sim.desk.now() - start;
    EXPECT_GE(took, c.waited);
    EXPECT_LT(took, c.waited + 1.5);
  }
}

TEST_F(Prepare, AControlThatDoesNotTakeItsPressEndsItWithItsMessage) {
  using simdesk::Fault;
  auto refuse = [](const char* key) {
    return [key](grouptest::GroupScene& s) {
      s.sim.desk.fail(key, Fault{Fault::Op::Action, "AXPress", platform::kAXErrorCannotComplete});
    };
  };
  struct Case {
    const char* what;
    std::function<void(grouptest::GroupScene&)> make;
    const char* message;
  } cases[] = {
      {"the sidebar-expand button", refuse("wb-expand-sidebar"), "WorkBuddy 未能展开侧边栏。"},
      {"the new-task entry", refuse("wb-new-task"), "WorkBuddy 未能打开「新建任务」。"},
      {"the group selector", refuse("wb-group-selector"),
       "WorkBuddy 的「选择分组」入口当前不可用。"},
      {"a disabled group selector",
       [](auto& s) { s.sim.desk.set("wb-group-selector", "AXEnabled", false); },
       "WorkBuddy 的「选择分组」入口当前不可用。"},
      {"the create item", refuse("wb-menu-create"), "WorkBuddy 未响应新建分组操作。"},
      {"the link-folder button",
       [](auto& s) {
         simdesk::NodeSpec form = s.formTemplate();
         s.part(form, "wb-link-folder")->fail(Fault::Op::Action, "AXPress");
         s.createItemOpens(form);
       },
       "没有找到 WorkBuddy 的「关联电脑上的文件夹」按钮。"},
      {"the cancel button of an empty form left open",
       [](auto& s) {
         s.openForm();
         s.sim.desk.fail("wb-form-cancel", Fault{Fault::Op::Action, "AXPress"});
       },
       "无法从当前空分组表单继续。"},
      {"a cancel button that does not close the form",
       [](auto& s) {
         simdesk::NodeSpec form = s.formTemplate();
         s.part(form, "wb-form-cancel")->reactions.clear();
         ASSERT_TRUE(s.sim.desk.append("wb-modal-host", form));
       },
       "WorkBuddy 尚未关闭旧的分组表单。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    grouptest::GroupScene scene;
    ASSERT_TRUE(scene.sim.ok());
    c.make(scene);
    expectFailed(scene.prepare(), c.message);
    EXPECT_TRUE(scene.keys().empty());
  }
}

}  // namespace
