// The "copyText" hook: a scene repeats an entered text, or a chosen folder's name, elsewhere.
#include <gtest/gtest.h>

#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using platform::Value;

TEST(TextHooks, CopiesAnAttributeOrASignalArgumentIntoAnotherNode) {
  Scene s;
  // Two reactions feed the same hook: the signal one names its source with fromArg and keeps the
  // default target attribute AXValue, the press one reads node name and overrides the target
  // attribute with AXTitle.
  s.add(
      app("a", "com.example.a", "A.app")
          .on(Reaction{Trigger::Signal,
                       "folderChosen",
                       0,
                       0,
                       "",
                       {hook("copyText",
                             {
                                 {"to", "folder"},
                                 {"fromArg", "folder"},
                                 {"part", "lastComponent"},
                             })}})
          .win(window("A", "w").kids({
              node("AXTextField", "name").value(""),
              node("AXButton", "save")
                  .on(Trigger::Press,
                      {hook("copyText", {{"from", "name"}, {"to", "item"}, {"attr", "AXTitle"}})}),
              node("AXMenuItem", "item").title("old"),
              node("AXStaticText", "folder").value(""),
          })));
  testsupport::SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();

  // A name that is no text yet leaves the item as it is.
  sim.desk.set("name", "AXValue", Value(3));
  // AXValue holds the number 3, which gives no string, so the hook returns before its set call.
  platform::performAction(sim.element("t", "save"), "AXPress");
  EXPECT_EQ(sim.desk.attribute("item", "AXTitle"), Value("old"));

  sim.desk.set("name", "AXValue", Value("设计 Design 2"));
  platform::performAction(sim.element("t", "save"), "AXPress");
  EXPECT_EQ(sim.desk.attribute("item", "AXTitle"), Value("设计 Design 2"));

  // The signal's folder argument reaches the hook in the same map as its own settings. The
  // trailing slash is dropped first, leaving /Users/a/Projects/site, so the cut after the last
  // slash gives site and not an empty text.
  sim.desk.signal(sim.pid("a"), "folderChosen", {{"folder", "/Users/a/Projects/site/"}});
  EXPECT_EQ(sim.desk.attribute("folder", "AXValue"), Value("site"));
}

}  // namespace
