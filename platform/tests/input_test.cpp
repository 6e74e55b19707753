// Posted input as the desktop records it, and the hit test with its ancestor bound.
#include "platform/input.h"

#include <functional>

#include "platform/ax.h"
#include "platform/tests/kit_scene.h"
#include "simdesk/request_faults.h"

namespace platform::testing {
namespace {

using simdesk::node;

class InputTest : public KitTest {};

TEST_F(InputTest, StrokesTextClicksAndHovers) {
  loadWindow({node("AXTextField", "field").frame(10, 10, 200, 24).focus()});
  const Pid notes = pid("notes");
  EXPECT_TRUE(pressKey(tool(), {5, kFlagCommand | kFlagShift}));
  EXPECT_TRUE(pressKey(tool(), {36, 0}, notes));
  EXPECT_TRUE(typeText(tool(), "项目 a"));
  EXPECT_TRUE(click(tool(), {40, 22}));
  EXPECT_TRUE(hover(tool(), {41, 23}));
  const std::string to = " to=" + std::to_string(notes);
  EXPECT_EQ(
      log().events(),
      (std::vector<std::string>{
          "key 5 down flags=0x120000", "key 5 up flags=0x120000", "key 36 down flags=0x0" + to,
          "key 36 up flags=0x0" + to, "key 0 down flags=0x0 text=项目 a",
          "key 0 up flags=0x0 text=项目 a", "mouse 1 40,22", "mouse 2 40,22", "mouse 5 41,23"}));
  // The typed text reached the focused field of the frontmost client.
  EXPECT_EQ(readText(el("field"), "AXValue"), "项目 a");
}

// A stroke or a click whose down or up event cannot be made posts neither: no key and no button
// is left down.
TEST_F(InputTest, AnEventThatCannotBeMadeLeavesNothingDown) {
  loadWindow({node("AXTextField", "field").frame(10, 10, 200, 24).focus()});
  const std::pair<const char*, std::function<bool(Platform&)>> inputs[] = {
      {"pressKey",
       [](Platform& p) {
         return pressKey(p, {kKeyReturn, 0});
       }},
      {"typeText", [](Platform& p) { return typeText(p, "分组"); }},
      {"click",
       [](Platform& p) {
         return click(p, {40, 22});
       }},
  };
  for (const auto& [name, input] : inputs) {
    for (int n : {1, 2}) {  // the down event's request, the up event's
      desk.clearLog();
      simdesk::FaultingPlatform faulty(tool(), simdesk::RequestFault{n, false});
      EXPECT_FALSE(input(faulty)) << name << ", request " << n;
      EXPECT_EQ(log().events(), std::vector<std::string>{}) << name << ", request " << n;
    }
  }
  EXPECT_EQ(readText(el("field"), "AXValue").value_or(""), "");  // nothing was typed
}

TEST_F(InputTest, WhatIsShownAtAPoint) {
  loadWindow({node("AXGroup", "outer")
                  .frame(0, 0, 400, 300)
                  .kids({node("AXGroup", "inner")
                             .frame(0, 0, 200, 100)
                             .kids({node("AXButton", "ok").frame(10, 10, 80, 24)})})});
  EXPECT_EQ(elementShownAt(tool(), {20, 20}), el("ok"));
  EXPECT_EQ(shownAt(tool(), {20, 20}, 3),
            (std::vector<Element>{el("ok"), el("inner"), el("outer")}));
  EXPECT_EQ(shownAt(tool(), {300, 200}, 55).front(), el("outer"));
  // Nothing shown: no element, an empty chain.
  EXPECT_FALSE(elementShownAt(tool(), {5000, 5000}));
  EXPECT_TRUE(shownAt(tool(), {5000, 5000}, 55).empty());
}

}  // namespace
}  // namespace platform::testing
