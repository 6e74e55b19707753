// The real panel-pilot binary against a served desktop: output, error text and exit status as
// the host sees them.
#include <gtest/gtest.h>

#include "panel_desk.h"
#include "simdesk/open_panel.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace panel::testing {
namespace {

class PilotProcess : public PanelDesk {
 protected:
  // The WorkBuddy scene the demo serves: a new-group form, and the open panel up from the start.
  void loadServedScene() {
    auto error = desk.loadFile(testsupport::scenePath("workbuddy-panel.json"), (root / "Apps"));
    ASSERT_FALSE(error) << *error;
    simdesk::signalStart(desk);
    ASSERT_TRUE(desk.shown("openPanel"));
  }
};

TEST_F(PilotProcess, WithoutADesktopTheToolIsNotTrusted) {
  load(clients());  // the bundles on disk; the desktop is not served
  auto r = testsupport::runProcess(testsupport::binary("panel-pilot"),
                                   {bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"}, "",
                                   testsupport::noDesktop());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "请在「系统设置 → 隐私与安全性 → 辅助功能」允许Corvane，再重试。\n");
}

TEST_F(PilotProcess, WrongArgumentCountFailsWithStatusOne) {
  auto r = testsupport::runProcess(testsupport::binary("panel-pilot"), {bundle("WorkBuddy")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "缺少项目目录。\n");
}

TEST_F(PilotProcess, AdapterModeSelectsTheFolderForWorkBuddy) {
  loadServedScene();
  testsupport::ServedDesktop served(desk);
  ASSERT_TRUE(served.ok()) << served.error();
  auto r = served.run("panel-pilot", {bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "selected\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(desk.log().presses("openPanel.ok"), 1);
  EXPECT_EQ(desk.attribute("wb-group-folder", "AXValue"),
            platform::Value(std::filesystem::canonical(folder("Projects/alpha")).string()));
}

TEST_F(PilotProcess, PrefillModePreparesAndLeavesThePanelOpen) {
  loadServedScene();
  testsupport::ServedDesktop served(desk);
  ASSERT_TRUE(served.ok()) << served.error();
  auto r = served.run("panel-pilot", {bundle("WorkBuddy"), folder("Projects/alpha"), "prefill"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "prepared\n");
  EXPECT_EQ(desk.log().presses("openPanel.ok"), 0);
  EXPECT_EQ(desk.attribute("openPanel.where", "AXValue"), platform::Value("alpha"));
}

}  // namespace
}  // namespace panel::testing
