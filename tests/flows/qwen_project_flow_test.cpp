// Adding a folder to Qwen's local projects, as the host runs it: `folder-enlister prepare`,
// `panel-pilot` in adapter mode, `folder-enlister finish`, each a process of its own against one
// served Qwen scene.
#include <gtest/gtest.h>

#include "tests/support/served_flow.h"

namespace {

using testsupport::expectDone;
using testsupport::expectFailed;
using testsupport::Keys;
using testsupport::ProcessResult;

class QwenProjectFlow : public testsupport::ServedFlow {
 protected:
  QwenProjectFlow() : ServedFlow("qwen-local-project.json", "千问.app") {}

  ProcessResult enlister(const std::string& verb) {
    return served->run("folder-enlister", {verb, bundle(), folder});
  }
  bool listed() const {
    return sim.desk.shown("qw-local-added-open") &&
           sim.desk.attribute("qw-local-added-open", "AXTitle") == platform::Value("corvane-site");
  }
};

TEST_F(QwenProjectFlow, PrepareChooseFinishEndsWithTheProjectInTheLocalList) {
  expectDone(enlister("prepare"), "picker\n");
  EXPECT_TRUE(sim.desk.shown("openPanel"));
  EXPECT_FALSE(listed());

  expectDone(pilot(), "selected\n");
  EXPECT_FALSE(sim.desk.find("openPanel"));

  expectDone(enlister("finish"), "confirmed\n");
  EXPECT_TRUE(listed());
  const simdesk::Log log = sim.desk.log();
  EXPECT_EQ(log.pressed(), (Keys{"qw-mode-go", "qw-mode-local", "qw-local-new", "openPanel.ok"}));
  // The one pointer click, at the centre of "从本地目录选择".
  EXPECT_EQ(log.count("postMouse"), 2);

  // The folder is Qwen's now: a second run for it stops at the duplicate check.
  sim.desk.clearLog();
  expectFailed(enlister("prepare"), "千问本地已有同名项目「corvane-site」。请先核对该项目的目录。");
  EXPECT_EQ(sim.desk.log().pressed(), Keys{});
}

TEST_F(QwenProjectFlow, FinishWhileThePanelIsStillOpenFailsAfterSixSeconds) {
  expectDone(enlister("prepare"), "picker\n");
  const double start = sim.desk.now();
  expectFailed(enlister("finish"), "千问主窗口未就绪，或另一个文件夹窗口正在使用。");
  EXPECT_GE(sim.desk.now() - start, 6);
  EXPECT_TRUE(sim.desk.shown("openPanel"));
}

TEST_F(QwenProjectFlow, ACancelledPanelIsSubmittedAfterFiveSeconds) {
  expectDone(enlister("prepare"), "picker\n");
  // The user cancels the panel instead of choosing the folder.
  platform::Platform& user = sim.tool("user-test");
  ASSERT_EQ(platform::performAction(sim.desk.handle(user, "openPanel.cancel"), "AXPress"),
            platform::kAXErrorSuccess);
  sim.desk.clearLog();
  const double start = sim.desk.now();
  expectDone(enlister("finish"), "submitted\n");
  EXPECT_GE(sim.desk.now() - start, 5);
  EXPECT_EQ(sim.desk.log().pressed(), Keys{});
  EXPECT_FALSE(listed());
}

TEST_F(QwenProjectFlow, LocalModeSwitchedOffBeforeFinishIsSubmitted) {
  expectDone(enlister("prepare"), "picker\n");
  expectDone(pilot(), "selected\n");
  // The user goes back to the cloud projects before the host finishes.
  platform::Platform& user = sim.tool("user-test");
  ASSERT_EQ(platform::performAction(sim.desk.handle(user, "qw-mode-cloud"), "AXPress"),
            platform::kAXErrorSuccess);
  sim.desk.advance(1);
  expectDone(enlister("finish"), "submitted\n");
}

TEST_F(QwenProjectFlow, ArgumentsTheHostNeverSendsAndNoDesktopFindNoClient) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"prepare"}, {"finish", bundle(), "corvane-site"}})
    expectFailed(served->run("folder-enlister", args), "没有找到选定的千问客户端。");
  // No desktop to ask: no running Qwen is found, before the right is asked for.
  expectFailed(testsupport::runProcess("folder-enlister", {"finish", bundle(), folder}, {},
                                       testsupport::noDesktop()),
               "没有找到选定的千问客户端。");
  EXPECT_EQ(sim.desk.log().count("runningApplications"), 0);
}

}  // namespace
