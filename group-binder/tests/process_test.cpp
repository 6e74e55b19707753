// The real group-binder binary against a served desktop: what the host sees on its streams.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

using testsupport::ProcessResult;

void expectWord(const ProcessResult& r, const std::string& word) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, word + "\n");
  EXPECT_EQ(r.err, "");
}
void expectMessage(const ProcessResult& r, const std::string& message) {
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, message + "\n");
}

TEST(BinderProcess, ABadCommandLineNeedsNoDesktop) {
  expectMessage(testsupport::runProcess(testsupport::binary("group-binder"), {"prepare"}),
                "WorkBuddy 接入参数无效。");
  expectMessage(
      testsupport::runProcess(testsupport::binary("group-binder"), {"finish", "/W.app", "/p", ""}),
      "WorkBuddy 接入参数无效。");
}

TEST(BinderProcess, PrepareThenFinishOverTheServedScene) {
  testsupport::SimDesk sim("workbuddy-group.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  const std::string folder = sim.root / "Projects/corvane-site";
  std::filesystem::create_directories(folder);
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();
  const std::string bundle = sim.bundle("WorkBuddy.app");

  expectWord(served.run("group-binder", {"prepare", bundle, folder, "corvane-site"}), "picker");
  EXPECT_TRUE(sim.desk.shown("openPanel"));
  // The folder chosen by hand: the panel closes, WorkBuddy shows the folder's name.
  sim.desk.closeWindow("openPanel");
  sim.desk.set("wb-group-folder", "AXValue", "corvane-site");
  sim.desk.show("wb-group-folder");
  expectWord(served.run("group-binder", {"finish", bundle, folder, "corvane-site"}), "confirmed");
  // A second finish finds no form and keeps nothing from the first.
  expectMessage(served.run("group-binder", {"finish", bundle, folder, "corvane-site"}),
                "WorkBuddy 尚未显示对应的分组名称和所选目录，已保留草稿。");
}

TEST(BinderProcess, AnUntrustedToolSaysSoOnStandardError) {
  testsupport::SimDesk sim("workbuddy-group.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  sim.desk.setTrusted("group-binder", false);
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();
  expectMessage(served.run("group-binder", {"prepare", sim.bundle("WorkBuddy.app"),
                                            sim.root / "Projects", "corvane-site"}),
                "请在系统设置的「辅助功能」里允许Corvane控制 WorkBuddy。");
}

}  // namespace
