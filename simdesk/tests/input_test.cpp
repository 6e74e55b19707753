// Keyboard, mouse, pasteboard and the reactions they set off.
#include <gtest/gtest.h>

#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using platform::Element;
using platform::KeyEvent;
using platform::MouseEvent;
using platform::MouseType;
using platform::PasteboardItem;
using platform::Value;
using testsupport::SimDesk;
using testsupport::stroke;

std::string valueOf(const SimDesk& sim, const char* key) {
  auto v = sim.desk.attribute(key, "AXValue");
  return v && v->as<std::string>() ? *v->as<std::string>() : "<none>";
}

TEST(Input, PasteboardRoundTripAndChangeCount) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  // The scene starts at 7, and the counts below follow from it: three clears bring it to 10 and
  // the user's copy to 11.
  EXPECT_EQ(p.pasteboardChangeCount(), 7);
  // The explicit length keeps the bytes after the leading NUL: three unprintable bytes, a space
  // and "rtf" make 7.
  std::string binary("\0\x01\xff rtf", 7);
  std::vector<PasteboardItem> saved = {
      PasteboardItem{{{"public.utf8-plain-text", "first"}, {"public.rtf", binary}}},
      PasteboardItem{{{"public.png", std::string("\x89PNG\0", 5)}}}};
  EXPECT_EQ(p.clearPasteboard(), 8);
  ASSERT_TRUE(p.writePasteboard(saved));
  EXPECT_EQ(p.pasteboardChangeCount(), 8);  // writing after a clear keeps the count
  EXPECT_EQ(p.pasteboardItems(), saved);

  // From here the test follows a tool that borrows the pasteboard: clear, write its own message,
  // clear again and put the saved items back.
  EXPECT_EQ(p.clearPasteboard(), 9);
  ASSERT_TRUE(p.writePasteboard(
      {PasteboardItem{{{platform::kPlainTextType, "msg"}, {platform::kTransientType, ""}}}}));
  EXPECT_EQ(p.clearPasteboard(), 10);
  ASSERT_TRUE(p.writePasteboard(saved));
  EXPECT_EQ(p.pasteboardItems(), saved);  // byte for byte, types in order
  // Compares the desktop's own state as well, so the result does not rest on the tool's read
  // alone.
  EXPECT_EQ(sim.desk.pasteboard(), saved);

  sim.desk.userCopy("user text");
  EXPECT_EQ(p.pasteboardChangeCount(), 11);
  EXPECT_EQ(
      p.pasteboardItems(),
      (std::vector<PasteboardItem>{PasteboardItem{{{platform::kPlainTextType, "user text"}}}}));
}

TEST(Input, TypingAndPasteLandInTheFocusedFieldOnly) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  // The rows are cumulative: each starts from the text the previous one left, so a row cannot be
  // moved or removed without changing the values after it.
  struct Step {
    uint16_t code;
    uint64_t flags;
    const char* text;
    const char* composer;  // its value afterwards
  } steps[] = {
      {0, 0, "héllo", "héllo"},
      {49, 0, "", "héllo "},
      {9, platform::kFlagCommand, "", "héllo clip"},
      {51, 0, "", "héllo cli"},
      {9, 0, "", "héllo cli"},   // V without Command types nothing
      {36, 0, "", "héllo cli"},  // Return with no reaction bound
      {0, 0, "日本", "héllo cli日本"},
      {51, 0, "", "héllo cli日"},  // deletes a whole character
  };
  for (const auto& s : steps) {
    stroke(p, s.code, s.flags, s.text);
    EXPECT_EQ(valueOf(sim, "composer"), s.composer) << "key " << s.code;
  }
  // This field belongs to the app behind, so it must not have received any of the keys above.
  EXPECT_EQ(valueOf(sim, "otherField"), "");

  // Focus on a button: typing goes nowhere.
  sim.desk.focus("send");
  stroke(p, 0, 0, "lost");
  EXPECT_EQ(valueOf(sim, "composer"), "héllo cli日");
  EXPECT_EQ(valueOf(sim, "otherField"), "");
}

TEST(Input, EventsToOneProcessOrToTheFrontmost) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  platform::Pid other = sim.pid("other");
  stroke(p, 0, 0, "a");         // event tap: the frontmost editor
  stroke(p, 0, 0, "b", other);  // only the other app, though it is behind
  EXPECT_EQ(valueOf(sim, "composer"), "a");
  EXPECT_EQ(valueOf(sim, "otherField"), "b");
  sim.desk.userActivate(other);
  stroke(p, 0, 0, "c");
  EXPECT_EQ(valueOf(sim, "composer"), "a");
  EXPECT_EQ(valueOf(sim, "otherField"), "bc");
  // Three strokes make six events, since each is a key-down and a key-up. Index 2 is therefore the
  // down of "b".
  EXPECT_EQ(sim.desk.log().events().size(), 6u);
  EXPECT_EQ(sim.desk.log().events()[2], "key 0 down flags=0x0 text=b to=502");
}

// A return of true from activate says only that the request was taken. App b comes forward half a
// second later and app c never does, so the test reads the frontmost app after each request
// instead of trusting the answer.
TEST(Input, FrontmostChanges) {
  Scene s;
  s.add(app("a", "com.example.a", "A.app").win(window("A", "wa").frame(0, 0, 100, 100)));
  AppSpec slow = app("b", "com.example.b", "B.app");
  slow.activationDelay = 0.5;
  s.add(slow.win(window("B", "wb").frame(200, 0, 100, 100)));
  AppSpec stubborn = app("c", "com.example.c", "C.app");
  stubborn.refusesActivation = true;
  s.add(stubborn);
  SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  platform::Pid a = sim.pid("a"), b = sim.pid("b"), c = sim.pid("c");
  EXPECT_EQ(p.frontmostApplication()->pid, a);

  EXPECT_TRUE(p.activate(b, platform::kActivateIgnoringOtherApps));
  // Still a, because the clock has not moved since the request and b's delay has not run out.
  EXPECT_EQ(p.frontmostApplication()->pid, a);
  sim.desk.advance(0.5);
  EXPECT_EQ(p.frontmostApplication()->pid, b);
  EXPECT_TRUE(p.application(b)->active);
  EXPECT_FALSE(p.application(a)->active);

  EXPECT_TRUE(p.activate(c, platform::kActivateIgnoringOtherApps));
  // Five seconds is far beyond b's delay, so this is a refusal and not a slow activation.
  sim.desk.advance(5);
  EXPECT_EQ(p.frontmostApplication()->pid, b);

  // A click on a background window brings its app forward.
  p.postMouse(MouseEvent{MouseType::LeftDown, {50, 50}});
  p.postMouse(MouseEvent{MouseType::LeftUp, {50, 50}});
  // The point lies in window A, which spans 0 to 100 both ways, while B starts at x 200. App a has
  // no delay, so it is in front without advancing the clock.
  EXPECT_EQ(p.frontmostApplication()->pid, a);
  EXPECT_EQ(p.pointerLocation(), (platform::Point{50, 50}));

  // Hand-over: b may activate from a only after a yields to it (or while a is frontmost).
  EXPECT_FALSE(p.activateFrom(b, c, 0));
  EXPECT_TRUE(p.yieldActivation(a, b));
  EXPECT_TRUE(p.activateFrom(b, a, 0));
  sim.desk.advance(0.5);  // b takes its activation delay here too
  EXPECT_EQ(p.frontmostApplication()->pid, b);
}

TEST(Input, DelayedEffectsFireInTimeOrder) {
  std::vector<std::string> order;
  // The text is captured by copy because it is a parameter of note and gone by the time the effect
  // runs. order is captured by reference, so it must outlive the desktop; it is declared before
  // sim for that reason.
  auto note = [&](std::string what) {
    return call([&order, what](Context&) { order.push_back(what); });
  };
  // The effects are listed out of time order, at 2, 0, 0.5 and 1 seconds, so that a desktop
  // running them in list order would fail.
  Scene s;
  s.add(app("a", "com.example.a", "A.app")
            .win(window("A", "win")
                     .kids({
                         node("AXButton", "go")
                             .on(Trigger::Press, {note("late").after(2), note("now"),
                                                  note("soon").after(0.5), show("done").after(1)}),
                         node("AXStaticText", "done").hide(),
                     })));
  SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  bool timerRan = false;
  // A tool's timer shares one timeline with the scene's effects: at 1.5 it falls between "done" at
  // 1 and "late" at 2.
  p.runAfter(1.5, [&] {
    timerRan = true;
    order.push_back("timer");
  });
  ASSERT_EQ(platform::performAction(sim.element("t", "go"), "AXPress"), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"now"}));
  EXPECT_DOUBLE_EQ(sim.desk.now(), 0);  // waiting work never pushes the clock
  // Work due exactly at the end of the step is included: "done" is set for 1 second and is shown
  // after advancing by 1.
  sim.desk.advance(1);
  EXPECT_EQ(order, (std::vector<std::string>{"now", "soon"}));
  EXPECT_TRUE(sim.desk.shown("done"));
  EXPECT_FALSE(timerRan);
  // wait moves the clock from 1 to 4 and runs what falls due on the way, the timer before the late
  // effect.
  p.wait(3);
  EXPECT_EQ(order, (std::vector<std::string>{"now", "soon", "timer", "late"}));
  EXPECT_DOUBLE_EQ(sim.desk.now(), 4);
  Log log = sim.desk.log();
  EXPECT_EQ(log.count("press", "go"), 1);
  EXPECT_EQ(log.pressed(), (std::vector<std::string>{"go"}));
  // Asking the desktop whether "done" is shown, as above, is not a client's read and leaves no
  // such trace in the log.
  EXPECT_FALSE(log.wasRead("done"));
}

// Here the menu is an ordinary node inside the window, with key bindings of its own, so the opener
// must both show it and give it the focus. Escape is bound on the app instead, with "menu" as the
// node that has to be shown.
TEST(Input, MenuKeysClicksAndHover) {
  Scene s;
  s.add(
      app("a", "com.example.a", "A.app")
          .onKey(53, 0, {hide("menu")}, "menu")
          .win(window("A", "win")
                   .frame(0, 0, 500, 500)
                   .kids({
                       node("AXButton", "opener")
                           .title("Open")
                           .frame(10, 10, 80, 20)
                           .on(Trigger::Click, {show("menu"), focus("menu")}),
                       node("AXRow", "row")
                           .frame(10, 100, 300, 20)
                           .on(Trigger::Hover, {show("rowButtons")})
                           .kids({node("AXButton", "rowButtons")
                                      .title("More")
                                      .frame(250, 100, 20, 20)
                                      .hide()}),
                       node("AXMenu", "menu")
                           .frame(10, 30, 100, 60)
                           .hide()
                           .onKey(125, 0, {selectNext("menu")})
                           .onKey(36, 0, {pickSelected("menu"), hide("menu")})
                           .kids({node("AXMenuItem", "one").title("One"),
                                  node("AXMenuItem", "two")
                                      .title("Two")
                                      .on(Trigger::Press, {setAttr("opener", "AXTitle", "Two")})}),
                   })));
  // In the Return binding pickSelected stands before hide, so the selected item is pressed while
  // its menu is still open.
  SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");

  p.postMouse(MouseEvent{MouseType::Moved, {50, 110}});
  EXPECT_TRUE(sim.desk.shown("rowButtons"));

  p.postMouse(MouseEvent{MouseType::LeftDown, {50, 20}});
  p.postMouse(MouseEvent{MouseType::LeftUp, {50, 20}});
  ASSERT_TRUE(sim.desk.shown("menu"));
  // Arrow keys arrive with kFlagsArrow set, yet they match a binding made with flags 0.
  stroke(p, 125, platform::kFlagsArrow);
  stroke(p, 125, platform::kFlagsArrow);
  EXPECT_EQ(sim.desk.attribute("two", "AXSelected"), Value(true));
  // Moving on to "two" clears the selection of "one" instead of leaving both selected.
  EXPECT_EQ(sim.desk.attribute("one", "AXSelected"), Value(false));
  stroke(p, 36);
  EXPECT_FALSE(sim.desk.shown("menu"));
  // The new title comes from the press reaction of "two", which proves that Return pressed the
  // selected item and did not merely close the menu.
  EXPECT_EQ(sim.desk.attribute("opener", "AXTitle"), Value("Two"));

  // Escape closes the menu only while it is shown.
  sim.desk.show("menu");
  stroke(p, 53);
  EXPECT_FALSE(sim.desk.shown("menu"));
  // Four strokes, two arrows, Return and Escape, make eight key events.
  EXPECT_EQ(sim.desk.log().count("postKey"), 8);
}

// A click on a disabled control (or inside one) does nothing, as pressing it does nothing.
TEST(Input, ClicksOnADisabledControlDoNothing) {
  Scene s;
  s.add(
      app("a", "com.example.a", "A.app")
          .win(window("A", "win")
                   .frame(0, 0, 400, 300)
                   .kids({
                       node("AXButton", "send")
                           .enabled(false)
                           .frame(10, 10, 80, 20)
                           .on(Trigger::Press, {show("sent")})
                           .kids(
                               {node("AXStaticText", "label").value("Send").frame(20, 12, 40, 16)}),
                       node("AXStaticText", "sent").hide(),
                   })));
  SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  auto click = [&](platform::Point at) {
    p.postMouse(MouseEvent{MouseType::LeftDown, at});
    p.postMouse(MouseEvent{MouseType::LeftUp, at});
  };
  // 15, 15 is in the button but left of its label, which starts at x 20. The second point is
  // inside both, so the click has to find its way from the label to the button around it.
  click({15, 15});  // the button itself
  click({30, 18});  // its label
  EXPECT_EQ(platform::performAction(sim.element("t", "send"), "AXPress"), 0);
  EXPECT_FALSE(sim.desk.shown("sent"));
  ASSERT_TRUE(sim.desk.set("send", "AXEnabled", Value(true)));
  // The same point as before now works, so the earlier silence came from the disabled state and
  // not from a click that missed.
  click({30, 18});
  EXPECT_TRUE(sim.desk.shown("sent"));
}

// Two fields whose focus reactions focus each other: the chain is cut and logged, the request
// still answers.
TEST(Input, ReactionsSettingEachOtherOffAreCut) {
  // Without a limit the two reactions would call each other without end. The chain is cut once it
  // is nested deeper than 32, which is logged a single time.
  Scene s;
  s.add(app("a", "com.example.a", "A.app")
            .win(window("A", "win")
                     .kids({
                         node("AXTextField", "one").on(Trigger::Focus, {focus("two")}),
                         node("AXTextField", "two").on(Trigger::Focus, {focus("one")}),
                     })));
  SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  EXPECT_EQ(platform::setAttribute(sim.element("t", "one"), "AXFocused", Value(true)), 0);
  EXPECT_EQ(sim.desk.log().count("effect", "", "reactions nested deeper than 32"), 1);
  // A further request shows that the desktop is still usable after the cut.
  EXPECT_EQ(platform::copyAttribute(sim.element("t", "one"), "AXRole").value, Value("AXTextField"));
}

}  // namespace
