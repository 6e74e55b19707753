// Snapshots of a WorkBuddy window on the simulated desktop: one request per element, the 2400
// node bound, the window chosen, and the deadline polling every wait uses.
#include <gtest/gtest.h>

#include "group-binder/interaction_error.h"
#include "group-binder/workbuddy.h"
#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using binder::Snapshot;

constexpr const char* kTool = "group-binder";

// A window whose web area holds `groups` empty groups after a text field with five children.
Scene pageOf(int groups) {
  std::vector<NodeSpec> kids;
  NodeSpec field = node("AXTextField", "editor").value("");
  for (int i = 0; i < 5; ++i) field.child(node("AXStaticText", "line-" + std::to_string(i)));
  kids.push_back(field);
  for (int i = 0; i < groups; ++i) kids.push_back(node("AXGroup"));
  Scene s;
  s.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
            .win(window("WorkBuddy", "main").kids({node("AXWebArea", "web").kids(kids)})));
  return s;
}

// A client whose one window is a minimized floating palette: no window a page can be read from.
Scene onlyAMinimizedPalette() {
  Scene s;
  s.add(
      app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
          .win(window("Palette", "palette").subrole("AXFloatingWindow").set("AXMinimized", true)));
  return s;
}

binder::WorkBuddy record(testsupport::SimDesk& sim) {
  platform::Platform& p = sim.tool(kTool);
  auto client = p.application(sim.pid("wb"));
  return {p, *client, p.applicationElement(client->pid)};
}

TEST(Snapshot, ReadsTwentyFourHundredElementsAndRefusesOneMore) {
  for (int groups : {2397, 2398}) {
    SCOPED_TRACE(groups);
    testsupport::SimDesk sim(pageOf(groups));
    ASSERT_TRUE(sim.ok()) << sim.error();
    // window, web area and text field, then the groups; the field's lines are never read.
    try {
      Snapshot nodes = binder::snapshot(sim.element(kTool, "main"));
      EXPECT_EQ(groups, 2397);
      EXPECT_EQ(nodes.size(), 2400u);
      EXPECT_EQ(nodes[2].role, "AXTextField");
      EXPECT_EQ(nodes[2].children.size(), 5u);
    } catch (const binder::InteractionError& e) {
      EXPECT_EQ(groups, 2398);
      EXPECT_EQ(e.message, "WorkBuddy 页面正在变化，请等它加载好后重试。");
    }
    const Log log = sim.desk.log();
    EXPECT_FALSE(log.wasRead("line-0"));
    EXPECT_EQ(log.count("copyAttributes"), 2400);
    EXPECT_EQ(log.reads(), 2400);
  }
}

TEST(Snapshot, TakesEachAttributeOnlyAsItsOwnKind) {
  Scene s;
  s.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
            .win(window("WorkBuddy", "main")
                     .kids({
                         node("AXButton", "odd").title("保存").value(3).set("AXEnabled", 1),
                         node("AXButton", "off").desc("取消").enabled(false),
                         node("AXTextField", "name").set("AXPlaceholderValue", "输入分组名称"),
                     })));
  testsupport::SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  Snapshot nodes = binder::snapshot(sim.element(kTool, "main"));
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].subrole, "AXStandardWindow");
  EXPECT_EQ(nodes[1].title, "保存");
  EXPECT_EQ(nodes[1].value, "");
  EXPECT_EQ(nodes[1].enabled, std::nullopt);
  EXPECT_EQ(nodes[2].enabled, std::optional<bool>(false));
  EXPECT_EQ(nodes[3].placeholder, "输入分组名称");
  EXPECT_EQ(nodes[3].title, "");
  EXPECT_EQ(nodes[1].element, sim.element(kTool, "odd"));
}

TEST(Snapshot, ARequestThatFailsGivesNoNode) {
  const platform::Element e{nullptr, 610, 7};
  auto row = [](platform::AXResult<platform::Value::List> answer) {
    return platform::Row(binder::Node::keys(), std::move(answer));
  };
  EXPECT_FALSE(binder::nodeFrom(e, row({platform::kAXErrorInvalidUIElement, {}})));
  EXPECT_FALSE(binder::nodeFrom(e, row({platform::kAXErrorSuccess, {"AXButton", "", ""}})));
  platform::Value::List slots(8, platform::Value(platform::ErrorSlot{-25205}));
  slots[0] = "AXButton";
  auto node = binder::nodeFrom(e, row({platform::kAXErrorSuccess, slots}));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->role, "AXButton");
  EXPECT_EQ(node->enabled, std::nullopt);
  EXPECT_TRUE(node->children.empty());
}

TEST(Page, WithoutAnyUsableWindowIsEmptyAndAfterQuittingFails) {
  testsupport::SimDesk sim(onlyAMinimizedPalette());
  ASSERT_TRUE(sim.ok()) << sim.error();
  binder::WorkBuddy wb = record(sim);
  EXPECT_TRUE(wb.page().empty());
  sim.desk.quit(sim.pid("wb"));
  try {
    wb.page();
    ADD_FAILURE() << "a page of a client that quit";
  } catch (const binder::InteractionError& e) {
    EXPECT_EQ(e.message, "WorkBuddy 已退出。");
  }
}

// A try that finds no page goes on to look for the open panel among the same windows: with the
// try's look, the windows are asked for once.
TEST(Page, AndTheOpenPanelCheckShareTheWindowsInOneLook) {
  testsupport::SimDesk sim(onlyAMinimizedPalette());
  ASSERT_TRUE(sim.ok()) << sim.error();
  binder::WorkBuddy wb = record(sim);
  sim.desk.clearLog();
  EXPECT_TRUE(wb.page().empty());
  EXPECT_FALSE(wb.showsOpenPanel());
  EXPECT_EQ(sim.desk.log().count("copyAttribute", "", "AXWindows"), 2);
  sim.desk.clearLog();
  platform::Look look;
  EXPECT_TRUE(wb.page(&look).empty());
  EXPECT_FALSE(wb.showsOpenPanel(&look));
  EXPECT_EQ(sim.desk.log().count("copyAttribute", "", "AXWindows"), 1);
}

TEST(Page, IsTheFocusedWindowsTree) {
  Scene s;
  s.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
            .win(window("设置", "settings").kids({node("AXButton").title("Save")}))
            .win(window("WorkBuddy", "main").kids({node("AXWebArea", "web")})));
  testsupport::SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  Snapshot nodes = record(sim).page();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1].title, "Save");
}

TEST(WaitFor, EvaluatesAtOnceAndEverySliceBeforeTheDeadline) {
  testsupport::SimDesk sim(pageOf(0));
  platform::Platform& p = sim.tool(kTool);
  const double start = p.now();
  int tries = 0;
  EXPECT_EQ(binder::waitFor(p, 1.0, [&] { return ++tries; }), 1);
  EXPECT_EQ(p.now(), start);
  tries = 0;
  EXPECT_FALSE(binder::waitFor(p, 1.0, [&]() -> std::optional<int> {
    ++tries;
    return std::nullopt;
  }));
  EXPECT_EQ(tries, 9);
  EXPECT_NEAR(p.now() - start, 1.08, 1e-9);
}

}  // namespace
