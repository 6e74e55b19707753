// The command line, the attachment to the one running Qwen, the main-window wait, and `finish`.
#include "qwen_desk.h"

namespace enlister::testing {
namespace {

constexpr const char* kNoClient = "没有找到选定的千问客户端。";
constexpr const char* kNoMainWindow = "千问主窗口未就绪，或另一个文件夹窗口正在使用。";

using Enlister = QwenDesk;

TEST_F(Enlister, ArgumentsOtherThanAVerbABundleAndAnAbsoluteFolderFindNoClient) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"prepare", bundle()},
      {"prepare", bundle(), folder, "extra"},
      {"open", bundle(), folder},
      {"Prepare", bundle(), folder},
      {"finish", bundle(), "Projects/corvane-site"},
      {"finish", bundle(), ""},
      // A folder whose name is not UTF-8 (it may well exist), and a bundle path that is not.
      {"prepare", bundle(), folder + "/bad\xffname"},
      {"finish", bundle() + "\xff", folder},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    sim.desk.clearLog();
    expectFailed(run(args), kNoClient);
    // Nothing asked of the desktop: the run's own notes are all it logged.
    const simdesk::Log log = sim.desk.log();
    for (const auto& e : log.entries()) EXPECT_TRUE(simdesk::isNote(e)) << log.text();
  }
}

TEST_F(Enlister, OnlyTheCopyAtTheGivenBundleIsTheClient) {
  // The other copy runs from elsewhere and is listed first; a path naming no copy finds none.
  for (const std::string& path : {sim.root / "Other/千问.app", sim.root / "Beta"}) {
    sim.desk.clearLog();
    expectFailed(run({"finish", path, folder}), kNoClient);
    EXPECT_EQ(sim.desk.log().count("runningApplications"), 1);
    EXPECT_EQ(sim.desk.log().reads(), 0);
  }
  // Another spelling of the right bundle is the right bundle.
  std::filesystem::create_directory_symlink(sim.root.path(), sim.root / "link");
  localMode();
  sim.desk.clearLog();
  expectFailed(run({"prepare", sim.root / "link/./千问.app/", sim.root / "Projects/corvane"}),
               "千问本地已有同名项目「corvane」。请先核对该项目的目录。");
  EXPECT_EQ(requestsToOtherCopy(), 0);
}

TEST_F(Enlister, TheClientIsLookedForOnceWithoutWaiting) {
  sim.desk.quit(qwen());
  sim.tool("user-test").runAfter(0.05, [&] { sim.desk.start("qwen"); });
  const Outcome r = finish();
  expectFailed(r, kNoClient);
  EXPECT_EQ(r.seconds, 0);
  EXPECT_EQ(sim.desk.log().count("runningApplications"), 1);
}

TEST_F(Enlister, AnUntrustedToolIsToldWhereToAllowIt) {
  sim.desk.setTrusted(kTool, false);
  expectFailed(prepare(), "请在「系统设置 → 隐私与安全性 → 辅助功能」允许Corvane，再重试。");
  EXPECT_EQ(sim.desk.log().reads(), 0);
}

TEST_F(Enlister, AttachingSwitchesOnTheWebContent) {
  localMode();
  expectDone(finish(sim.root / "corvane"), "confirmed");
  EXPECT_EQ(sim.desk.log().count("setAttribute", "qwen", "AXManualAccessibility"), 1);
}

TEST_F(Enlister, AQwenThatDoesNotAnswerCostsTheMessagingTimeOutPerRequest) {
  sim.desk.setUnresponsive(qwen(), true);
  expectFailed(finish(), kNoMainWindow);
  // Each look at the focused window waits 0.7 s for an answer, then sleeps its slice.
  std::vector<double> looks;
  const simdesk::Log log = sim.desk.log();
  for (const auto& e : log.entries())
    if (e.tool == kTool && e.op == "copyAttribute" && e.name == "AXFocusedWindow")
      looks.push_back(e.time);
  ASSERT_EQ(looks.size(), 8u) << log.text();
  for (size_t i = 1; i < looks.size(); ++i) EXPECT_NEAR(looks[i] - looks[i - 1], 0.82, 1e-9);
}

TEST_F(Enlister, FinishWaitsForTheOpenPanelToCloseBeforeLookingAtTheList) {
  localMode();
  openPanelNow();
  sim.tool("user-test").runAfter(2, [&] { sim.desk.closeWindow("openPanel"); });
  sim.tool("user-test").runAfter(2, [&] {
    sim.desk.signal(qwen(), "folderChosen", {{"folder", folder}, {"folderName", "corvane-site"}});
  });
  const Outcome r = finish();
  expectDone(r, "confirmed");
  // Closed at 2 s, seen at the first look after it; the row comes 0.5 s later.
  EXPECT_GT(r.seconds, 2.5);
  EXPECT_LT(r.seconds, 2.5 + 2 * 0.12);
  EXPECT_EQ(pressed(), Keys{});
}

TEST_F(Enlister, FinishFailsWhenThePanelStaysForSixSeconds) {
  localMode();
  openPanelNow();
  const Outcome r = finish();
  expectFailed(r, kNoMainWindow);
  // Polled at 0, 0.12, ... until the first sleep that ends at or past 6 s.
  EXPECT_NEAR(r.seconds, 6.0, 0.12);
  EXPECT_GE(r.seconds, 6.0);
  EXPECT_FALSE(sim.desk.log().wasRead("qw-local-projects"));
}

TEST_F(Enlister, NoFocusedWindowIsWaitedForLikeAnOpenPanel) {
  sim.desk.closeWindow("qw-main");
  sim.desk.closeWindow("qw-settings");
  expectFailed(prepare(), kNoMainWindow);
  EXPECT_EQ(pressed(), Keys{});
}

TEST_F(Enlister, FinishConfirmsAListedProjectOfTheFoldersName) {
  localMode();
  for (const std::string& path :
       {sim.root / "elsewhere/corvane", sim.root / "elsewhere/corvane/"}) {
    sim.desk.clearLog();
    const Outcome r = finish(path);
    expectDone(r, "confirmed");
    EXPECT_EQ(r.seconds, 0);
    EXPECT_EQ(pressed(), Keys{});
  }
}

// A folder's name stored in one Unicode form and listed by Qwen in the other is the same
// project: finish confirms it, and a second prepare refuses it as a duplicate.
TEST_F(Enlister, TheListedProjectIsComparedWithTheFoldersNameInNfc) {
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\u00E9", "Cafe\u0301"},  // listed composed, the folder decomposed
      {"Cafe\u0301", "Caf\u00E9"},  // and the other way round
  };
  localMode();
  for (const auto& [listed, name] : cases) {
    SCOPED_TRACE(listed + " / " + name);
    sim.desk.set("qw-local-corvane-open", "AXTitle", listed);
    expectDone(finish(sim.root / ("Projects/" + name)), "confirmed");
    sim.desk.clearLog();
    expectFailed(prepare(sim.root / ("Projects/" + name)),
                 "千问本地已有同名项目「" + name + "」。请先核对该项目的目录。");
    EXPECT_EQ(pressed(), Keys{});
  }
}

TEST_F(Enlister, FinishReportsSubmittedAfterFiveSecondsWhenTheProjectIsNotListed) {
  localMode();
  // Look-alikes outside the local list: a session and a cloud project of the same name.
  ASSERT_EQ(sim.desk.attribute("qw-session-0", "AXTitle"), platform::Value("corvane-site"));
  ASSERT_EQ(sim.desk.attribute("qw-cloud-site-open", "AXTitle"), platform::Value("corvane-site"));
  const Outcome r = finish();
  expectDone(r, "submitted");
  EXPECT_GE(r.seconds, 5.0);
  EXPECT_LT(r.seconds, 5.0 + 0.12);
  EXPECT_EQ(sim.desk.log().count("postMouse") + sim.desk.log().count("postKey"), 0);
  EXPECT_EQ(pressed(), Keys{});
}

TEST_F(Enlister, FinishDoesNotLookAtTheListWhileLocalModeIsOff) {
  localMode();
  // Switched back to the cloud while the local list still shows the project.
  sim.desk.set("qw-mode-local", "AXValue", 0);
  sim.desk.set("qw-mode-cloud", "AXValue", 1);
  const Outcome r = finish(sim.root / "corvane");
  expectDone(r, "submitted");
  EXPECT_GE(r.seconds, 5.0);
  EXPECT_FALSE(sim.desk.log().wasRead("qw-local-head")) << "the list was read";
}

TEST_F(Enlister, TheProjectNameIsTheFoldersLastPathComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/Users/a/corvane-site", "corvane-site"},
      {"/Users/a/corvane-site/", "corvane-site"},
      {"/Users/a/corvane-site///", "corvane-site"},
      {"/Users/a//千问 项目", "千问 项目"},
      {"/corvane", "corvane"},
      {"/", "/"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(projectName(path), name) << path;
}

}  // namespace
}  // namespace enlister::testing
