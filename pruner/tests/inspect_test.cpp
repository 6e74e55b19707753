// Inspect: the Codex lookup, the row or actions button of the project, its exposed number, and
// that nothing on screen changes.
#include <gtest/gtest.h>

#include "codex_desk.h"

namespace pruner::testing {
namespace {

using simdesk::node;

class Inspect : public CodexDesk {};

constexpr const char* kNotVisible = "Codex 窗口尚未显示该项目，请展开侧栏。";

TEST_F(Inspect, FindsTheRowAndChangesNothing) {
  const auto pointer = sim.desk.pointer();
  Call c = call(Operation::Inspect);
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(sim.desk.frontmost(), pid("corvane"));
  EXPECT_EQ(sim.desk.pointer(), pointer);
  auto log = sim.desk.log();
  for (const char* op :
       {"performAction", "postMouse", "postKey", "activate", "activateFrom", "yieldActivation"})
    EXPECT_EQ(log.count(op), 0) << op;
  // The only write switches on the accessibility of Codex's web content.
  EXPECT_EQ(log.count("setAttribute"), 1);
  EXPECT_EQ(log.count("setAttribute", "codex", "AXManualAccessibility"), 1);
  EXPECT_EQ(mainThreadSteps, 0);
  std::cout << "inspect: " << log.requests() << " requests\n";
}

// Each identity case and what the call answers.
TEST_F(Inspect, IdentityCases) {
  struct Case {
    const char* what;
    std::string name, root, projectId;
    Operation operation;
    std::string error;
    const char* code;
  } cases[] = {
      {"codex:project:42 for 42", "alpha", kAlphaRoot, "42", Operation::Inspect, "", nullptr},
      {"codex:project:42 is not 420", "alpha", kAlphaRoot, "420", Operation::Inspect,
       "Codex 项目行的编号已变化。", kNotSubmitted},
      {"codex:project:42 is not 4", "alpha", kAlphaRoot, "4", Operation::Inspect,
       "Codex 项目行的编号已变化。", kNotSubmitted},
      {"project:7", "beta", "/Users/mei/Projects/beta", "7", Operation::Inspect, "", nullptr},
      {"a Chinese name", "千问实验", kQwRoot, "420", Operation::Inspect, "", nullptr},
      // A thread row is a list item carrying the name, and exposes no number to refute it.
      {"a thread row of that name", "alpha build fix", kAlphaRoot, "42", Operation::Inspect, "",
       nullptr},
      {"no such project", "gamma", "/Users/mei/gamma", "9", Operation::Inspect, kNotVisible,
       kProjectNotVisible},
      {"remove of a project not shown", "gamma", "/Users/mei/gamma", "9", Operation::Remove,
       kNotVisible, kNotSubmitted},
      {"a project of another app", "Alpha", kAlphaRoot, "42", Operation::Inspect, kNotVisible,
       kProjectNotVisible},
  };
  for (const Case& c : cases) {
    Call done = call(c.operation, c.name, c.root, c.projectId);
    EXPECT_EQ(done.error, c.error) << c.what;
    if (c.code) {
      EXPECT_STREQ(rejectionCode(done), c.code) << c.what;
    }
  }
  EXPECT_EQ(sim.desk.log().count("performAction"), 0);
}

TEST_F(Inspect, LookupAndTrust) {
  sim.desk.setTrusted("sidebar-pruner", false);
  EXPECT_EQ(call(Operation::Inspect).error, "请先允许Corvane使用 macOS「辅助功能」。");
  sim.desk.setTrusted("sidebar-pruner", true);

  ASSERT_TRUE(sim.desk.start("codex-copy"));  // genuine too, but a second Codex
  EXPECT_EQ(call(Operation::Inspect).error, "需要一个正在运行的本机 Codex 桌面应用。");
  sim.desk.quit(pid("codex-copy"));
  EXPECT_EQ(call(Operation::Inspect).error, "");
  sim.desk.quit(pid("codex"));
  EXPECT_EQ(call(Operation::Inspect).error, "需要一个正在运行的本机 Codex 桌面应用。");
}

TEST_F(Inspect, AnotherTeamsSignatureIsRefused) {
  std::string text = R"({"apps": [{"key": "codex", "bundleId": "com.openai.codex",
      "bundle": "Codex.app", "signing": {"identifier": "com.openai.codex",
      "anchor": "apple generic", "certificates": [{"subject.OU": "A1B2C3D4E5"}]}}]})";
  testsupport::SimDesk other(simdesk::parseScene(text).scene.value());
  ASSERT_TRUE(other.ok()) << other.error();
  Call c;
  c.name = "alpha";
  c.root = kAlphaRoot;
  c.projectId = "42";
  QuietSessions none;
  Pruner context{other.tool("sidebar-pruner"), host(), none};
  execute(context, c);
  EXPECT_EQ(c.error, "正在运行的应用没有匹配的 Codex 官方签名。");
  EXPECT_EQ(other.desk.log().count("copyAttribute") + other.desk.log().count("copyAttributes"), 0);
}

TEST_F(Inspect, AnActionsButtonIsPreferredAndMustBeUnique) {
  sim.desk.show("cx-actions-alpha");
  sim.desk.set("cx-li-alpha", "AXDOMIdentifier", "something-else");
  sim.desk.set("cx-actions-alpha", "AXDOMIdentifier", "project:5");
  // The number now comes from the button's own identifier, so the button was the trigger.
  EXPECT_EQ(call(Operation::Inspect, "alpha", kAlphaRoot, "42").error,
            "Codex 项目行的编号已变化。");
  EXPECT_EQ(call(Operation::Inspect, "alpha", kAlphaRoot, "5").error, "");

  sim.desk.set("cx-actions-old", "AXDescription", "Project actions for alpha");
  sim.desk.show("cx-actions-old");
  EXPECT_EQ(call(Operation::Inspect, "alpha", kAlphaRoot, "5").error,
            "Codex 中有重名项目操作，无法唯一确认目标。");
}

TEST_F(Inspect, RowsMustBeUniqueListItems) {
  sim.desk.set("cx-row-old", "AXDescription", "alpha");
  EXPECT_EQ(call(Operation::Inspect).error,
            "请在 Codex 窗口展开侧栏并显示目标项目；Corvane需要唯一匹配的项目行。");
}

TEST_F(Inspect, ARowOutsideAListIsNotAProject) {
  // The same row one group deeper: row, group, group, list.
  sim.desk.remove("cx-li-alpha");
  sim.desk.append("cx-projects",
                  node("AXGroup").kids({node("AXGroup")
                                            .domId("codex:project:42")
                                            .kids({node("AXGroup", "deep-row").desc("alpha")})}));
  EXPECT_EQ(call(Operation::Inspect).error, kNotVisible);
  // A list item by its own subrole needs no list.
  sim.desk.set("deep-row", "AXSubrole", "AXListItem");
  EXPECT_EQ(call(Operation::Inspect).error, "");
}

TEST_F(Inspect, OpenMenusOrDialogsComeFirst) {
  sim.desk.show("cx-menu-qw");
  EXPECT_EQ(call(Operation::Inspect).error, "Codex 已有打开的菜单或对话框。请先关闭后重试。");
  sim.desk.hide("cx-menu-qw");
  sim.desk.show("cx-confirm-qw");
  EXPECT_EQ(call(Operation::Inspect).error, "Codex 已有打开的菜单或对话框。请先关闭后重试。");
}

TEST_F(Inspect, AnUnresponsiveCodexFailsAfterItsMessagingTimeout) {
  sim.desk.setUnresponsive(pid("codex"), true);
  double before = sim.desk.now();
  EXPECT_EQ(call(Operation::Inspect).error,
            "无法读取 Codex 的辅助功能界面。请确认 Codex 正常运行后重试。");
  // Two requests wait out the 1.2 s: the accessibility switch (its answer is not needed) and
  // the first read, which fails the call.
  EXPECT_DOUBLE_EQ(sim.desk.now() - before, 2.4);
}

}  // namespace
}  // namespace pruner::testing
