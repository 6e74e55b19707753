// `prepare`: local mode, the draft and duplicate checks, the new-project menu and the click on
// its item, up to the open panel.
#include <functional>

#include "platform/ax.h"
#include "qwen_desk.h"

namespace enlister::testing {
namespace {

using simdesk::node;

// One message for two stops: local mode not shown within 3 s, and a new-project button whose row
// lacks the heading. Only the time taken tells them apart.
constexpr const char* kNotConfirmed = "未能确认千问已经切换到本地项目。";
// Expected both when another application is in front before the first press and when one comes to
// the front before the click.
constexpr const char* kSwitchedAway = "窗口已切换，已停止向千问添加项目。";
// Expected when a control was found but is disabled, or reports no enabled state at all, at the
// moment it is to be pressed.
constexpr const char* kUnavailable =
    "千问的本地项目控件当前不可用。请先在千问完成登录和本地模式设置。";

class Prepare : public QwenDesk {
 protected:
  // The open panel is Qwen's focused window.
  bool panelFocused() {
    // The focused window and the panel's handle are both obtained through `user-test`, so the
    // comparison does not go through the tool being tested.
    platform::Platform& user = sim.tool("user-test");
    auto focused = platform::readElement(user.applicationElement(qwen()), "AXFocusedWindow");
    return focused && *focused == sim.desk.handle(user, "openPanel");
  }
  // The new-project button opens its menu and, meanwhile, `meanwhile` happens.
  void onNewProject(simdesk::Effect meanwhile) {
    // The button is replaced whole, so its title, enabled state and frame are given again.
    // `meanwhile` happens 0.1 s after the press and the menu shows at 0.15 s, so the disturbance
    // is in place before the item can be found.
    sim.desk.replace("qw-local-new",
                     {node("AXButton", "qw-local-new")
                          .title("新建项目")
                          .enabled(true)
                          .frame(240, 292, 24, 24)
                          .on(simdesk::Trigger::Press,
                              {simdesk::show("qw-new-menu").after(0.15), meanwhile.after(0.1)})});
  }
  // The one left click the tool posted, at the centre of the menu item.
  void expectClickAtTheItemsCentre() {
    // With the item's frame at 244,352 and its size 182 by 28, the centre is 244 + 91 = 335 and
    // 352 + 14 = 366.
    EXPECT_EQ(sim.desk.log().events(), (Keys{"mouse 1 335,366", "mouse 2 335,366"}));
  }
};

// The longest path: the local check box is not there at first, so the mode switch has to be
// pressed before the box can be waited for and pressed in turn.
TEST_F(Prepare, FromQwenModeSwitchesToGoThenToLocalAndOpensThePanel) {
  const Outcome r = prepare();
  expectDone(r, "picker");
  EXPECT_EQ(pressed(), (Keys{"qw-mode-go", "qw-mode-local", "qw-local-new"}));
  expectClickAtTheItemsCentre();
  EXPECT_TRUE(panelFocused());
  EXPECT_EQ(requestsToOtherCopy(), 0);
  EXPECT_FALSE(sim.desk.log().wasRead("qw-settings")) << "searched outside the main window";
}

// The mode switch is pressed only to bring up a missing local check box; here the box is already
// there, so qw-mode-go must not appear among the presses.
TEST_F(Prepare, AVisibleUncheckedLocalBoxIsTheOnlyModePress) {
  goMode();
  expectDone(prepare(), "picker");
  EXPECT_EQ(pressed(), (Keys{"qw-mode-local", "qw-local-new"}));
}

// The first look alone confirms local mode and supplies the new-project button, so that button is
// the only control pressed.
TEST_F(Prepare, LocalModeAlreadyOnPressesNeitherSwitchNorBox) {
  localMode();
  expectDone(prepare(), "picker");
  EXPECT_EQ(pressed(), Keys{"qw-local-new"});
  expectClickAtTheItemsCentre();
}

// The first look finds no mode switch, so its missing local check box says nothing about the
// sidebar that appears at 1 s. Relying on it would press qw-mode-go and break the expected single
// press.
TEST_F(Prepare, ASidebarThatOpensLateIsLookedAtAgainBeforeTheSwitchIsPressed) {
  localMode();
  sim.desk.hide("qw-nav");
  sim.tool("user-test").runAfter(1, [&] { sim.desk.show("qw-nav"); });
  expectDone(prepare(), "picker");
  EXPECT_EQ(pressed(), Keys{"qw-local-new"});
}

// The heading is checked once, after local mode is confirmed, and is not waited for: the failure
// takes no desktop time and the new-project button stays unpressed.
TEST_F(Prepare, LocalModeOnWithoutTheSectionHeadingIsNotConfirmed) {
  localMode();
  sim.desk.remove("qw-local-heading");
  const Outcome r = prepare();
  expectFailed(r, kNotConfirmed);
  EXPECT_EQ(r.seconds, 0);
  EXPECT_EQ(pressed(), Keys{});
}

TEST_F(Prepare, CheckBoxesReportedAsBooleansCountTheSame) {
  localMode();
  sim.desk.set("qw-mode-local", "AXValue", true);
  sim.desk.set("qw-mode-cloud", "AXValue", false);
  expectDone(prepare(), "picker");
  EXPECT_EQ(pressed(), Keys{"qw-local-new"});
}

TEST_F(Prepare, LabelsGivenAsDescriptionsAreLabelsTheSame) {
  for (const char* key : {"qw-mode-go", "qw-mode-local", "qw-mode-cloud", "qw-local-new",
                          "qw-menu-local", "qw-local-corvane-open"}) {
    auto title = sim.desk.attribute(key, "AXTitle");
    ASSERT_TRUE(title) << key;
    sim.desk.set(key, "AXDescription", *title);
    // Emptying the title leaves the description as the attribute that can match.
    sim.desk.set(key, "AXTitle", platform::Value());
  }
  // The duplicate is found through the project button's description. That run stops before the
  // menu opens, so the next one can go on to the panel on the same desktop.
  expectFailed(prepare(sim.root / "corvane"),
               "千问本地已有同名项目「corvane」。请先核对该项目的目录。");
  EXPECT_EQ(pressed(), (Keys{"qw-mode-go", "qw-mode-local"}));
  expectDone(prepare(), "picker");
}

// A draft is a value that, once trimmed of blanks, is neither empty nor one of the two
// placeholders. The second case trims to 草稿 and is refused; the third trims to nothing and passes.
TEST_F(Prepare, AnUnsentDraftRefusesTheRunBeforeAnythingIsPressed) {
  struct Case {
    std::string value;
    bool draft;
  } cases[] = {
      {"帮我整理一下需求", true},
      {" \n\u200B草稿\uFEFF ", true},
      {"   \u200B\n\t\uFEFF", false},
      {"@调用连接/技能，添加文件", false},
      {" @调用连接/技能，添加文件\u200B", false},
      {"发消息或按住空格说话...", false},  // the field's own placeholder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Each case needs its own desktop, because a run that succeeds leaves the open panel focused
    // and the next `prepare` would refuse to start.
    const Outcome r = prepareOnFresh(folder, [&](simdesk::Desktop& d) {
      d.set("qw-input", "AXValue", c.value);
      // Set in every case so that the last value is recognised through the field's own
      // placeholder, not through the fixed composer text.
      d.set("qw-input", "AXPlaceholderValue", "发消息或按住空格说话...");
    });
    if (c.draft) {
      expectFailed(r, "请先保存千问中尚未发送的草稿，再添加项目。");
      EXPECT_EQ(r.pressed, Keys{});
    } else {
      expectDone(r, "picker");
    }
  }
}

TEST_F(Prepare, AProjectOfTheFoldersNameIsNamedAndNoMenuOpened) {
  localMode();
  // Both spellings give the name corvane. They can share one desktop because a refused run presses
  // nothing.
  for (const std::string& path : {sim.root / "Projects/corvane", sim.root / "Projects/corvane/"}) {
    sim.desk.clearLog();
    expectFailed(prepare(path), "千问本地已有同名项目「corvane」。请先核对该项目的目录。");
    EXPECT_EQ(pressed(), Keys{});
    EXPECT_FALSE(sim.desk.shown("qw-new-menu"));
  }
}

// The heading row holds a button with exactly this label, so `hasProject` would report a duplicate
// if it did not skip that row.
TEST_F(Prepare, AFolderNamedLikeTheNewProjectButtonIsNoProject) {
  localMode();
  expectDone(prepare(sim.root / "新建项目"), "picker");
  EXPECT_EQ(pressed(), Keys{"qw-local-new"});
}

// Each situation the flow stops in, the message and the desktop time it takes to say so.
TEST_F(Prepare, EachStepThatCannotBeDoneEndsTheRunWithItsMessage) {
  struct Case {
    std::string name;
    // Applied to a fresh desktop before the run, so that each case differs from the working flow
    // in one respect.
    std::function<void(simdesk::Desktop&)> edit;
    std::string message;
    double seconds;  // the wait's time-out, or 0 for none
    Keys pressed;
    int64_t mouseEvents = 0;  // the click's down and up
  } cases[] = {
      {"no mode switch",
       [](simdesk::Desktop& d) { d.remove("qw-product"); },
       "请在千问打开主窗口，并展开侧栏。",
       5,
       {}},
      {"no local mode in Qwen Go",
       [](simdesk::Desktop& d) { d.remove("qw-mode-local"); },
       "千问 Go! 没有显示本地模式。",
       4,
       {"qw-mode-go"}},
      {"no cloud check box",
       [](simdesk::Desktop& d) { d.remove("qw-mode-cloud"); },
       kNotConfirmed,
       3,
       {"qw-mode-go", "qw-mode-local"}},
      {"local mode does not take",
       [](simdesk::Desktop& d) {
         // The replacement has no press effect: the press itself succeeds, but the value stays 0
         // and the wait for local mode runs out.
         d.replace("qw-mode-local", {node("AXCheckBox", "qw-mode-local")
                                         .title("本地")
                                         .value(0)
                                         .enabled(true)
                                         .frame(56, 244, 100, 24)});
       },
       kNotConfirmed,
       3,
       {"qw-mode-go", "qw-mode-local"}},
      {"no section heading",
       [](simdesk::Desktop& d) { d.remove("qw-local-heading"); },
       kNotConfirmed,
       0,
       {"qw-mode-go", "qw-mode-local"}},
      {"no menu item",
       [](simdesk::Desktop& d) { d.remove("qw-menu-local"); },
       "千问未显示「从本地目录选择」菜单。",
       3,
       {"qw-mode-go", "qw-mode-local", "qw-local-new"}},
      {"no open panel",
       [](simdesk::Desktop& d) {
         // The item can be found and clicked but has no effect attached, so both mouse events are
         // posted and the wait for the panel runs its full 12 s.
         d.replace("qw-menu-local", {node("AXMenuItem", "qw-menu-local")
                                         .title("从本地目录选择")
                                         .enabled(true)
                                         .frame(244, 352, 182, 28)});
       },
       "千问没有打开本地文件夹选择窗口。",
       12,
       {"qw-mode-go", "qw-mode-local", "qw-local-new"},
       2},
      {"new-project button disabled",
       [](simdesk::Desktop& d) { d.set("qw-local-new", "AXEnabled", false); },
       kUnavailable,
       0,
       {"qw-mode-go", "qw-mode-local"}},
      {"mode switch without an enabled state",
       [](simdesk::Desktop& d) { d.set("qw-mode-go", "AXEnabled", platform::Value()); },
       kUnavailable,
       0,
       {}},
      {"menu item disabled",
       [](simdesk::Desktop& d) { d.set("qw-menu-local", "AXEnabled", false); },
       "无法定位千问的「从本地目录选择」。",
       0,
       {"qw-mode-go", "qw-mode-local", "qw-local-new"}},
      {"menu item without a size",
       [](simdesk::Desktop& d) {
         // The width is kept and only the height is zero: one empty dimension is enough for the
         // item to count as not locatable.
         d.set("qw-menu-local", "AXSize", platform::Size{182, 0});
       },
       "无法定位千问的「从本地目录选择」。",
       0,
       {"qw-mode-go", "qw-mode-local", "qw-local-new"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = prepareOnFresh(folder, c.edit);
    expectFailed(r, c.message);
    EXPECT_EQ(r.pressed, c.pressed);
    EXPECT_EQ(r.mouseEvents, c.mouseEvents);
    // The bound of 1 s lies well below the shortest time-out in the table, 3 s, so a step that
    // waited when it should fail at once would be noticed.
    if (c.seconds == 0) {
      EXPECT_LT(r.seconds, 1) << "failed at once, after the waits for the presses' effects";
    } else {
      // Ended by the wait's time-out, after the waits for the effects of the presses before.
      EXPECT_GE(r.seconds, c.seconds);
      EXPECT_LT(r.seconds, c.seconds + 1.5);
    }
  }
}

TEST_F(Prepare, AnItemCoveredByAnotherWindowIsNotClicked) {
  localMode();
  // A notice of Qwen's own comes up over the menu as it opens.
  const platform::Pid pid = qwen();
  // The notice spans 200 to 600 across and 300 to 500 down, so it covers the item's centre at
  // 335,366. It belongs to Qwen, so a check of the front application alone would not notice it.
  onNewProject(simdesk::call([pid](simdesk::Context& c) {
    c.desk.openWindow(pid, simdesk::window("更新提示", "qw-notice")
                               .frame(200, 300, 400, 200)
                               .kids({node("AXStaticText", "qw-notice-text")
                                          .value("新版本已就绪")
                                          .frame(220, 320, 360, 40)}));
  }));
  expectFailed(prepare(), "千问的目录菜单已改变，请重试。");
  EXPECT_EQ(pressed(), Keys{"qw-local-new"});
  EXPECT_EQ(mouseEvents(), 0);
  EXPECT_FALSE(sim.desk.find("openPanel"));
}

TEST_F(Prepare, AnItemWithNothingShownAtItsCentreIsNotClicked) {
  localMode();
  // The menu item reports a place outside every window: the hit test finds nothing there.
  sim.desk.set("qw-menu-local", "AXPosition", platform::Point{4000, 3000});
  // Finding nothing at the centre has its own message, distinct from the one for finding something
  // other than the item.
  expectFailed(prepare(), "千问的目录菜单已被遮挡。");
  EXPECT_EQ(mouseEvents(), 0);
}

TEST_F(Prepare, TheItemIsWhatIsShownWhenItIsWithinFiveAncestorsOfIt) {
  // Qwen draws the item's label inside wrappers: the hit test finds the label.
  for (int wrappers : {4, 5}) {
    SCOPED_TRACE(wrappers);
    const Outcome r = prepareOnFresh(folder, [&](simdesk::Desktop& d) {
      // The label spans 250 to 420 across and 356 to 376 down, which takes in the centre 335,366,
      // so the hit test lands on the label and not on a wrapper.
      simdesk::NodeSpec shown = node("AXStaticText", "qw-menu-local-text").frame(250, 356, 170, 20);
      // Wraps from the label outwards. With 4 wrappers the menu item is the label's fifth ancestor
      // and is accepted; with 5 it is the sixth, one too far.
      for (int level = wrappers; level >= 1; --level)
        shown = node("AXGroup", "qw-menu-local-" + std::to_string(level))
                    .frame(244, 352, 182, 28)
                    .kids({shown});
      d.append("qw-menu-local", shown);
    });
    if (wrappers == 4) {
      expectDone(r, "picker");
      EXPECT_EQ(r.mouseEvents, 2);
    } else {
      expectFailed(r, "千问的目录菜单已改变，请重试。");
      EXPECT_EQ(r.mouseEvents, 0);
    }
  }
}

TEST_F(Prepare, TheUserSwitchingAwayBeforeTheClickStopsTheRun) {
  localMode();
  // The user turns to Finder while the menu opens.
  const platform::Pid finder = sim.pid("finder");
  // Finder comes to the front after the new-project press has gone through, so this holds only if
  // the front application is checked again before the click.
  onNewProject(simdesk::call([finder](simdesk::Context& c) { c.desk.userActivate(finder); }));
  expectFailed(prepare(), kSwitchedAway);
  EXPECT_EQ(pressed(), Keys{"qw-local-new"});
  EXPECT_EQ(mouseEvents(), 0);
}

TEST_F(Prepare, AnotherApplicationInFrontStopsTheFirstPress) {
  // Finder is in front from the start. Reading the window still works, and the run stops where it
  // would press the mode switch.
  sim.desk.userActivate(sim.pid("finder"));
  expectFailed(prepare(), kSwitchedAway);
  EXPECT_EQ(pressed(), Keys{});
}

TEST_F(Prepare, AControlPastTheSearchLimitCountsAsNotFound) {
  // Elements of Qwen's archive come before the sidebar's controls. With 2490 of them the mode
  // switch is the 2500th element examined, and the local check box after it is past the limit.
  struct Case {
    // The 6 elements before the rows and 2490 rows make 2496; three more come before the mode
    // switch, which is thus the 2500th and just within kSearchLimit. One more row makes it the
    // 2501st, and it is not found.
    int archived;
    std::string message;
    Keys pressed;
  } cases[] = {
      {2490, "千问 Go! 没有显示本地模式。", {"qw-mode-go"}},
      {2491, "请在千问打开主窗口，并展开侧栏。", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archived);
    const Outcome r = prepareOnFresh(folder, [&](simdesk::Desktop& d) {
      std::vector<simdesk::NodeSpec> rows;
      for (int i = 0; i < c.archived; ++i)
        rows.push_back(node("AXGroup", "qw-old-" + std::to_string(i)).frame(0, 0, 1, 1));
      // Window, close button, web area, layout, sidebar, archive: 6 elements before the rows.
      d.replace("qw-new-chat", {node("AXGroup", "qw-archive").frame(52, 60, 216, 32).kids(rows)});
    });
    expectFailed(r, c.message);
    EXPECT_EQ(r.pressed, c.pressed);
  }
}

}  // namespace
}  // namespace enlister::testing
