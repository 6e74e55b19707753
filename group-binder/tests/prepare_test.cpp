// prepare over the WorkBuddy group scene: from whatever the window shows to the named form and
// the open panel, and every refusal that keeps what belongs to the user.
#include "group-binder/tests/group_desk.h"

namespace {

using grouptest::Keys;

class Prepare : public grouptest::GroupDesk {};

TEST_F(Prepare, FromACollapsedSidebarToTheNamedFormAndTheOpenPanel) {
  expectDone(prepare(), "picker\n");
  EXPECT_EQ(pressed(), (Keys{"wb-expand-sidebar", "wb-new-task", "wb-group-selector",
                             "wb-menu-create", "wb-link-folder"}));
  EXPECT_EQ(sim.desk.attribute("wb-group-name", "AXValue"), platform::Value("corvane-site"));
  EXPECT_TRUE(sim.desk.shown("openPanel"));
  EXPECT_TRUE(keys().empty());  // the written value was taken: nothing typed
  std::cerr << sim.desk.log().counters().size();
}

}  // namespace
