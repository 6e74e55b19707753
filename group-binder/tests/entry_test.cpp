// The run's entry: the command line, finding the one right copy of WorkBuddy, the trust check,
// bringing WorkBuddy forward for prepare only, and waiting for its task page.
#include <filesystem>

#include "group-binder/tests/group_desk.h"

namespace {

using grouptest::expectDone;
using grouptest::expectFailed;
using grouptest::Keys;
using platform::Value;

class Entry : public grouptest::GroupDesk {
 protected:
  int64_t toolEntries() {
    return static_cast<int64_t>(testsupport::actionsBy(sim.desk.log(), grouptest::kTool).size());
  }
};

TEST_F(Entry, ABadCommandLineFailsBeforeTheDesktopIsAsked) {
  const std::string bundle = sim.bundle("WorkBuddy.app");
  const std::vector<std::string> refused[] = {
      {"prepare", bundle, folder},
      {"prepare", bundle, folder, "site", "extra"},
      {"prepare", bundle, "Projects/corvane-site", "site"},
      {"finish", bundle, "Projects/corvane-site", "site"},
      {"prepare", bundle, folder, "bad\xffname"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(::testing::PrintToString(args));
    expectFailed(run(args), "WorkBuddy 接入参数无效。");
  }
  EXPECT_EQ(toolEntries(), 0);
}

TEST_F(Entry, OnlyTheCopyAtTheGivenBundleIsDrivenAlsoThroughALink) {
  // The other copy runs with a filled form of its own: taking it would refuse the run.
  std::filesystem::create_directory_symlink(sim.bundle("WorkBuddy.app"), sim.root / "Link.app");
  expectDone(run({"prepare", sim.root / "Link.app", folder, "corvane-site"}), "picker\n");
  EXPECT_FALSE(sim.desk.log().wasRead("wbb-main"));
  EXPECT_EQ(value("wbb-group-name"), Value("周报"));

  // A copy installed elsewhere that does not run is not found, and nothing else is taken.
  std::filesystem::create_directories(sim.root / "Other/WorkBuddy.app/Contents");
  sim.desk.clearLog();
  const double start = sim.desk.now();
  expectFailed(run({"prepare", sim.root / "Other/WorkBuddy.app", folder, "corvane-site"}),
               "未找到正在运行的 WorkBuddy 客户端。");
  EXPECT_GE(sim.desk.now() - start, 6);
  EXPECT_EQ(sim.desk.log().reads(), 0);
}

TEST_F(Entry, AWorkBuddyStartedWhileItLooksIsFound) {
  sim.desk.quit(wbPid());
  sim.tool("user").runAfter(3, [this] { sim.desk.start("workbuddy"); });
  const double start = sim.desk.now();
  expectDone(prepare(), "picker\n");
  EXPECT_GE(sim.desk.now() - start, 3);
}

TEST_F(Entry, TheTrustMessageComesOnlyOnceTheClientIsFound) {
  sim.desk.setTrusted(grouptest::kTool, false);
  expectFailed(finish(), "请在系统设置的「辅助功能」里允许Corvane控制 WorkBuddy。");
  EXPECT_EQ(sim.desk.log().reads(), 0);
  sim.desk.quit(wbPid());
  expectFailed(finish(), "未找到正在运行的 WorkBuddy 客户端。");
}

TEST_F(Entry, PrepareBringsWorkBuddyForwardAndFinishNeverDoes) {
  sim.desk.userActivate(sim.pid("notes"));
  sim.desk.set("wb-main", "AXMinimized", true);
  sim.desk.clearLog();
  expectDone(prepare(), "picker\n");
  simdesk::Log log = sim.desk.log();
  EXPECT_EQ(log.count("activate", "workbuddy", "2"), 1);
  EXPECT_EQ(log.count("unhide"), 1);
  EXPECT_EQ(log.count("setAttribute", "wb-main", "AXMinimized"), 1);
  EXPECT_EQ(log.count("performAction", "wb-main", "AXRaise"), 1);
  EXPECT_EQ(value("wb-main", "AXMinimized"), Value(false));

  sim.desk.closeWindow("openPanel");
  sim.desk.userActivate(sim.pid("notes"));
  sim.desk.clearLog();
  expectFailed(finish(), "WorkBuddy 尚未显示对应的分组名称和所选目录，已保留草稿。");
  log = sim.desk.log();
  EXPECT_EQ(log.count("activate") + log.count("unhide"), 0);
  EXPECT_EQ(log.count("performAction"), 0);
  EXPECT_EQ(log.count("setAttribute", "wb-main"), 0);
}

TEST_F(Entry, AWindowWithoutItsTaskPageFailsAfterEightSeconds) {
  sim.desk.remove("wb-web");  // a login screen of native controls
  const double start = sim.desk.now();
  expectFailed(prepare(), "WorkBuddy 没有显示任务页面，请先打开客户端并完成登录。");
  EXPECT_GE(sim.desk.now() - start, 8);
  EXPECT_LT(sim.desk.now() - start, 8.2);
}

TEST_F(Entry, AnUnresponsiveWorkBuddyCostsEachRequestItsMessagingTimeOut) {
  sim.desk.setUnresponsive(wbPid(), true);
  const double start = sim.desk.now();
  expectFailed(finish(), "WorkBuddy 没有显示任务页面，请先打开客户端并完成登录。");
  const simdesk::Log log = sim.desk.log();
  std::vector<double> answered;
  for (const auto& e : log.entries())
    if (e.tool == grouptest::kTool && e.op == "copyAttribute") answered.push_back(e.time - start);
  // Each request, the accessibility switch first, gives up after 0.8 s: the reads of the focused
  // window, the main window and the windows start 0.8 s apart.
  ASSERT_GE(answered.size(), 3u);
  EXPECT_NEAR(answered[0], 0.8, 1e-9);
  EXPECT_NEAR(answered[1], 1.6, 1e-9);
  EXPECT_NEAR(answered[2], 2.4, 1e-9);
}

}  // namespace
