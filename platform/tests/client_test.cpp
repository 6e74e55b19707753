// Finding the running copy a run means, the frontmost rule and attaching.
#include "platform/client.h"

#include <unistd.h>

#include "platform/ax.h"
#include "platform/tests/kit_scene.h"

namespace platform::testing {
namespace {

using simdesk::app;
using simdesk::window;

class ClientTest : public KitTest {
 protected:
  // Two copies of WorkBuddy from two places, the second one frontmost.
  void loadTwoCopies() {
    // Both copies carry the same identifier, so a lookup by identifier alone could not tell them
    // apart; only the bundle location does.
    simdesk::Scene s;
    s.add(app("wb-old", "com.tencent.workbuddy.mac", "Old/WorkBuddy.app")
              .win(window("WorkBuddy", "old-win").frame(0, 0, 400, 300)));
    s.add(app("wb", "com.tencent.workbuddy.mac", "Apps/WorkBuddy.app")
              .win(window("WorkBuddy", "win").frame(0, 0, 400, 300)));
    s.front = "wb";
    load(s);
  }
};

TEST_F(ClientTest, TheCopyAtTheBundleLocationIsTakenInAnySpelling) {
  loadTwoCopies();
  const std::string bundle = bundlePath("Apps/WorkBuddy.app");
  ASSERT_EQ(symlink(bundlePath("Apps").c_str(), bundlePath("Link").c_str()), 0);
  // A trailing slash, a `..` detour and a linked parent directory all have to lead to wb and not
  // to wb-old.
  for (std::string spelling : {bundle, bundle + "/", bundlePath("Apps/../Apps/WorkBuddy.app"),
                               bundlePath("Link/WorkBuddy.app")}) {
    auto found = runningCopy(tool(), "com.tencent.workbuddy.mac", bundleLocation(spelling));
    ASSERT_TRUE(found) << spelling;
    EXPECT_EQ(found->pid, pid("wb")) << spelling;
  }
  // With no copy at that location the answer is none, even though two copies with the right
  // identifier are running.
  EXPECT_FALSE(runningCopy(tool(), "com.tencent.workbuddy.mac",
                           bundleLocation(bundlePath("Elsewhere/WorkBuddy.app"))));
  // The identifier must agree too.
  EXPECT_FALSE(runningCopy(tool(), "com.alibaba.tongyi", bundleLocation(bundle)));
  EXPECT_FALSE(runsFrom(RunningApp{}, bundleLocation(bundle)));
}

TEST_F(ClientTest, FrontmostMeansThisProcessStillRunning) {
  loadTwoCopies();
  const Pid wb = pid("wb");
  EXPECT_TRUE(isFrontmost(tool(), wb));
  EXPECT_FALSE(isFrontmost(tool(), pid("wb-old")));
  // The pid was taken before the quit, so the last check asks about the same number after its
  // process has gone.
  ASSERT_TRUE(desk.quit(wb));
  EXPECT_FALSE(isFrontmost(tool(), wb));
}

TEST_F(ClientTest, AttachSetsTheTimeOutAndSwitchesElectronAccessibilityOn) {
  loadTwoCopies();
  const Pid wb = pid("wb");
  // Without a fourth argument attach also sets AXManualAccessibility, which is read back below.
  // The log is matched by text, hence the time-out 0.8 as "0.800000".
  Element application = attach(tool(), wb, 0.8);
  EXPECT_EQ(application, tool().applicationElement(wb));
  EXPECT_EQ(log().count("setMessagingTimeout", {}, "0.800000"), 1);
  EXPECT_EQ(readTruth(application, "AXManualAccessibility"), true);
  // The first attach logged a setAttribute of its own; clearing the log lets the zero count below
  // speak for the Leave call alone.
  desk.clearLog();
  attach(tool(), pid("wb-old"), 0.5, ManualAccessibility::Leave);
  EXPECT_EQ(log().count("setMessagingTimeout", {}, "0.500000"), 1);
  EXPECT_EQ(log().count("setAttribute"), 0);
}

}  // namespace
}  // namespace platform::testing
