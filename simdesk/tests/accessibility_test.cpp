// Element requests: answers and codes, the chromium gate, hit testing, time-outs, vanishing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using platform::Element;
using platform::ErrorSlot;
using platform::Value;
using testsupport::SimDesk;

// One window whose elements differ in how they answer: `ok` holds AXHelp with an empty value,
// `field` refuses writes of AXValue and reads of AXDescription, `locked` refuses AXPress, and
// `label` has a value but no fault. A fault given without a code answers kAXErrorFailure, as the
// write to `field` shows below.
Scene codesScene() {
  Scene s;
  s.add(app("a", "com.example.a", "A.app")
            .win(window("A", "win")
                     .frame(0, 0, 400, 300)
                     .kids({
                         node("AXButton", "ok")
                             .title("OK")
                             .set("AXHelp", Value())
                             .frame(10, 10, 50, 20),
                         node("AXTextField", "field")
                             .value("x")
                             .frame(10, 40, 100, 20)
                             .fail(Fault::Op::Write, "AXValue")
                             .fail(Fault::Op::Read, "AXDescription", -25204),
                         node("AXButton", "locked")
                             .title("Locked")
                             .fail(Fault::Op::Action, "AXPress", -25205),
                         node("AXStaticText", "label").value("static"),
                     })));
  return s;
}

// Three kinds of "no" are kept apart: an attribute the element does not have (AXDescription of
// `ok`), one it has without a value (AXHelp), and a read that fails with the fault's own code
// (AXDescription of `field`).
TEST(Accessibility, AnswersTellAbsenceFromFailure) {
  SimDesk sim(codesScene());
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  struct Case {
    const char* key;
    const char* attribute;
    platform::AXError code;
  } cases[] = {
      {"ok", "AXTitle", 0},
      {"ok", "AXDescription", platform::kAXErrorAttributeUnsupported},
      {"ok", "AXHelp", platform::kAXErrorNoValue},
      {"field", "AXDescription", -25204},
      {"field", "AXValue", 0},
  };
  // The last case reads AXValue of `field` with success although writing it is faulted: a fault
  // binds to the operation as well as to the attribute.
  for (const auto& c : cases) {
    auto r = platform::copyAttribute(sim.element("t", c.key), c.attribute);
    EXPECT_EQ(r.error, c.code) << c.key << " " << c.attribute;
  }
  Element ok = sim.element("t", "ok");
  EXPECT_EQ(platform::performAction(ok, "AXBogus"), platform::kAXErrorActionUnsupported);
  EXPECT_EQ(platform::performAction(sim.tool("t").systemWideElement(), "AXPress"),
            platform::kAXErrorActionUnsupported);
  EXPECT_EQ(platform::performAction(sim.element("t", "locked"), "AXPress"), -25205);
  EXPECT_EQ(platform::setAttribute(sim.element("t", "field"), "AXValue", Value("y")),
            platform::kAXErrorFailure);
  // No fault is set on `label`: its AXValue exists but static text does not take the write, which
  // is Failure, whereas an attribute the element lacks, as in the next check, is
  // AttributeUnsupported.
  EXPECT_EQ(platform::setAttribute(sim.element("t", "label"), "AXValue", Value("y")),
            platform::kAXErrorFailure);
  EXPECT_EQ(platform::setAttribute(ok, "AXNothing", Value("y")),
            platform::kAXErrorAttributeUnsupported);
  // The refused write changed nothing.
  EXPECT_EQ(*sim.desk.attribute("field", "AXValue"), Value("x"));
  // A fault added at run time, with its own code, and cleared again.
  ASSERT_TRUE(sim.desk.fail("ok", Fault{Fault::Op::Write, "AXFocused", -25201}));
  EXPECT_EQ(platform::setAttribute(ok, "AXFocused", Value(true)), -25201);
  sim.desk.clearFaults("ok");
  EXPECT_EQ(platform::setAttribute(ok, "AXFocused", Value(true)), 0);
  // The element is put together by hand with an id that no node has: a live pid alone does not
  // make an element valid.
  EXPECT_EQ(p.copyAttribute(Element{&p, sim.pid("a"), 99999}, "AXRole").error,
            platform::kAXErrorInvalidUIElement);
}

// A failing attribute costs its own slot, not the whole read: the call succeeds and the four
// answers stay in the order asked, with an ErrorSlot carrying the code at index 1 (the fault) and
// at index 2 (no AXTitle on `field`).
TEST(Accessibility, MultipleReadKeepsGoingPastAFailingSlot) {
  SimDesk sim(codesScene());
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto r = platform::copyAttributes(sim.element("t", "field"),
                                    {"AXRole", "AXDescription", "AXTitle", "AXValue"});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value.size(), 4u);
  EXPECT_EQ(r.value[0], Value("AXTextField"));
  EXPECT_EQ(r.value[1], Value(ErrorSlot{-25204}));
  EXPECT_EQ(r.value[2], Value(ErrorSlot{platform::kAXErrorAttributeUnsupported}));
  EXPECT_EQ(r.value[3], Value("x"));
  // Four attributes make one request and one log entry, so a tool's round trips can be counted
  // from the log.
  EXPECT_EQ(sim.desk.log().count("copyAttributes", "field"), 1);
}

// Attributes keep the kind they have in the scene's JSON, even where a client would expect
// another: AXTitle stays a number, AXEnabled a string, AXDOMClassList a string in place of a list.
// Code that coerced them on loading or reading would break this test.
TEST(Accessibility, ValuesComeThroughAsTheKindTheClientSent) {
  SimDesk sim;
  auto err = sim.desk.loadJson(R"({"apps": [{"key": "a", "bundleId": "com.example.a",
    "bundle": "A.app", "windows": [{"title": "w", "children": [
      {"role": "AXButton", "key": "odd", "attrs": {"AXTitle": 42, "AXValue": {"point": [1, 2]},
       "AXDOMClassList": "not-a-list", "AXEnabled": "yes", "AXURL": {"url": "file:///tmp/x/"},
       "AXSize": {"size": [3, 4]}, "AXLinked": {"keys": ["odd"]}}}]}]}]})",
                               sim.root.path());
  ASSERT_FALSE(err) << *err;
  Element odd = sim.element("t", "odd");
  EXPECT_EQ(platform::copyAttribute(odd, "AXTitle").value, Value(42.0));
  EXPECT_EQ(platform::copyAttribute(odd, "AXValue").value, Value(platform::Point{1, 2}));
  EXPECT_EQ(platform::copyAttribute(odd, "AXSize").value, Value(platform::Size{3, 4}));
  EXPECT_EQ(platform::copyAttribute(odd, "AXDOMClassList").value, Value("not-a-list"));
  EXPECT_EQ(platform::copyAttribute(odd, "AXEnabled").value, Value("yes"));
  EXPECT_EQ(platform::copyAttribute(odd, "AXURL").value, Value(platform::Url{"file:///tmp/x/"}));
  auto linked = platform::copyAttribute(odd, "AXLinked");
  ASSERT_TRUE(linked.ok());
  // `as` gives null for another kind, so this is asserted before the next line uses the pointer.
  // The key in AXLinked names the button itself, hence the comparison with `odd`.
  ASSERT_NE(linked.value.as<Value::List>(), nullptr);
  EXPECT_EQ(linked.value.as<Value::List>()->at(0), Value(odd));  // carries the asking platform
}

// While the gate is closed the web area itself answers, but its children read as an empty list,
// the button inside it answers as invalid, and a hit on that button stops at the web area. Setting
// AXManualAccessibility on the application element opens the gate.
TEST(Accessibility, ChromiumWebContentNeedsManualAccessibility) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  Element appEl = p.applicationElement(sim.pid("editor"));
  Element web = sim.element("t", "web");
  // This handle is made while the gate is closed and used again after it opens: it answers invalid
  // first and reads "Send" later, so InvalidUIElement here does not mean that the node is gone.
  Element send = sim.element("t", "send");

  auto kids = platform::copyAttribute(web, "AXChildren");
  ASSERT_TRUE(kids.ok());
  EXPECT_TRUE(kids.value.as<Value::List>()->empty());
  EXPECT_EQ(platform::copyAttribute(send, "AXTitle").error, platform::kAXErrorInvalidUIElement);
  EXPECT_EQ(platform::elementAtPosition(p.systemWideElement(), {740, 565}).value, web);
  // The user (and posted mouse events) still reach what the gate hides from the tools.
  p.postMouse({platform::MouseType::LeftDown, {740, 565}});
  p.postMouse({platform::MouseType::LeftUp, {740, 565}});
  EXPECT_TRUE(sim.desk.shown("toast"));

  ASSERT_EQ(platform::setAttribute(appEl, "AXManualAccessibility", Value(true)), 0);
  kids = platform::copyAttribute(web, "AXChildren");
  ASSERT_EQ(kids.value.as<Value::List>()->size(), 3u);  // the hidden popover is not listed
  EXPECT_EQ(kids.value.as<Value::List>()->at(0), Value(send));
  EXPECT_EQ(platform::copyAttribute(send, "AXTitle").value, Value("Send"));
  EXPECT_EQ(platform::elementAtPosition(p.systemWideElement(), {740, 565}).value, send);
}

// The same point, (740, 565), is asked after each change: `send`, then the popover over it, then
// the other app's window, and the popover again once that window is minimized. The steps build on
// each other, so their order matters.
TEST(Accessibility, HitTestingFollowsStackingOrder) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  ASSERT_EQ(platform::setAttribute(p.applicationElement(sim.pid("editor")), "AXManualAccessibility",
                                   Value(true)),
            0);
  Element sys = p.systemWideElement();
  struct Case {
    platform::Point at;
    const char* key;  // expected hit
  } before[] = {{{740, 565}, "send"}, {{5, 5}, "web"}, {{900, 650}, "otherWin"}};
  for (const auto& c : before)
    EXPECT_EQ(platform::elementAtPosition(sys, c.at).value, sim.element("t", c.key)) << c.key;

  // A popover drawn later in the same parent covers the button below it.
  sim.desk.show("popover");
  EXPECT_EQ(platform::elementAtPosition(sys, {740, 565}).value, sim.element("t", "popover"));
  // Another app brought forward covers the whole window.
  sim.desk.userActivate(sim.pid("other"));
  EXPECT_EQ(platform::elementAtPosition(sys, {740, 565}).value, sim.element("t", "otherWin"));
  // Asking one app finds its element even under another app's window.
  EXPECT_EQ(platform::elementAtPosition(p.applicationElement(sim.pid("editor")), {5, 5}).value,
            sim.element("t", "web"));
  // A minimized window is not hit; outside every frame nothing is.
  ASSERT_EQ(platform::setAttribute(sim.element("t", "otherWin"), "AXMinimized", Value(true)), 0);
  EXPECT_EQ(platform::elementAtPosition(sys, {740, 565}).value, sim.element("t", "popover"));
  EXPECT_EQ(platform::elementAtPosition(sys, {5000, 5000}).error, platform::kAXErrorNoValue);
}

// A framed element clips what it holds: a row scrolled below its list is not shown there, while
// an element with no frame of its own clips nothing.
TEST(Accessibility, HitTestingClipsToFramedAncestors) {
  Scene s;
  s.add(app("a", "com.example.a", "A.app")
            .win(window("A", "win")
                     .frame(0, 0, 400, 300)
                     .kids({node("AXList", "list")
                                .frame(0, 0, 200, 100)
                                .kids({node("AXRow", "visible").frame(0, 0, 200, 20),
                                       node("AXRow", "scrolledAway").frame(0, 150, 200, 20)}),
                            node("AXGroup", "unframed")
                                .kids({node("AXButton", "button").frame(250, 150, 50, 20)})})));
  SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  Element sys = p.systemWideElement();
  // The point (10, 160) lies inside `scrolledAway` (y 150 to 170) but below the list, which ends
  // at 100, so the window answers. At (260, 160) the button (x 250 to 300, y 150 to 170) is found
  // through its unframed group.
  struct Case {
    platform::Point at;
    const char* key;
  } cases[] = {{{10, 10}, "visible"}, {{10, 160}, "win"}, {{260, 160}, "button"}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::elementAtPosition(sys, c.at).value, sim.element("t", c.key)) << c.key;
}

// A request to an unresponsive application lasts the caller's time-out and then fails with
// CannotComplete. The time passes on the desktop's clock, which is why `now` is read before and
// after each request.
TEST(Accessibility, UnresponsiveAppCostsTheCallersTimeOut) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  auto& q = sim.tool("q");
  platform::Pid pid = sim.pid("editor");
  Element appEl = p.applicationElement(pid);
  sim.desk.setUnresponsive(pid, true);

  double t0 = sim.desk.now();
  EXPECT_EQ(platform::copyAttribute(appEl, "AXRole").error, platform::kAXErrorCannotComplete);
  EXPECT_DOUBLE_EQ(sim.desk.now() - t0, 6.0);  // the default time-out

  ASSERT_EQ(p.setMessagingTimeout(appEl, 0.6), 0);
  t0 = sim.desk.now();
  // Two attributes in one request cost one time-out: 0.6 s, not 1.2 s.
  EXPECT_EQ(platform::copyAttributes(appEl, {"AXRole", "AXWindows"}).error,
            platform::kAXErrorCannotComplete);
  EXPECT_DOUBLE_EQ(sim.desk.now() - t0, 0.6);
  // Time-outs that are no number of seconds are refused and change nothing.
  for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(p.setMessagingTimeout(appEl, bad), platform::kAXErrorIllegalArgument) << bad;
  t0 = sim.desk.now();
  EXPECT_EQ(platform::copyAttribute(appEl, "AXRole").error, platform::kAXErrorCannotComplete);
  EXPECT_DOUBLE_EQ(sim.desk.now() - t0, 0.6);
  // Another tool keeps its own time-out: the global one it set on the system-wide element.
  ASSERT_EQ(q.setMessagingTimeout(q.systemWideElement(), 1.5), 0);
  t0 = sim.desk.now();
  // `q` has set nothing on this application element, so its system-wide 1.5 s applies; the 0.6 s
  // that `p` set for the same application does not reach it.
  EXPECT_EQ(q.copyAttribute(q.applicationElement(pid), "AXRole").error, -25204);
  EXPECT_DOUBLE_EQ(sim.desk.now() - t0, 1.5);
  // Other apps still answer at once.
  t0 = sim.desk.now();
  EXPECT_TRUE(p.copyAttribute(p.applicationElement(sim.pid("other")), "AXRole").ok());
  EXPECT_DOUBLE_EQ(sim.desk.now(), t0);

  sim.desk.setUnresponsive(pid, false);
  EXPECT_EQ(platform::copyAttribute(appEl, "AXRole").value, Value("AXApplication"));
}

// The press only schedules the row's removal for 1 s later, so the handle still reads until the
// clock is advanced. From then on it is invalid for reads and actions alike.
TEST(Accessibility, VanishedElementAnswersInvalid) {
  Scene s;
  s.add(app("a", "com.example.a", "A.app")
            .win(window("A", "win")
                     .kids({
                         node("AXButton", "go")
                             .title("Go")
                             .on(Trigger::Press, {vanish("row").after(1)}),
                         node("AXRow", "row").title("row 1"),
                     })));
  s.templ("row", {node("AXRow", "row").title("row 1")});
  SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  Element row = sim.element("t", "row");
  EXPECT_TRUE(platform::copyAttribute(row, "AXTitle").ok());
  ASSERT_EQ(platform::performAction(sim.element("t", "go"), "AXPress"), 0);
  EXPECT_TRUE(platform::copyAttribute(row, "AXTitle").ok());  // not yet
  sim.desk.advance(1);
  EXPECT_EQ(platform::copyAttribute(row, "AXTitle").error, platform::kAXErrorInvalidUIElement);
  EXPECT_EQ(platform::performAction(row, "AXPress"), platform::kAXErrorInvalidUIElement);
  // Re-created with the same key, it is another element.
  ASSERT_TRUE(sim.desk.append("win", s.templates["row"].front()));
  // The key now finds the new node, but the old handle must not come back to life because a row
  // with the same key and title has appeared: a tool holding it has to look the row up again.
  Element again = sim.element("t", "row");
  EXPECT_TRUE(again.valid());
  EXPECT_NE(again, row);
  EXPECT_EQ(platform::copyAttribute(row, "AXTitle").error, platform::kAXErrorInvalidUIElement);
}

TEST(Accessibility, ApplicationElementAndFocus) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  Element appEl = p.applicationElement(sim.pid("editor"));
  EXPECT_EQ(platform::copyAttribute(appEl, "AXRole").value, Value("AXApplication"));
  EXPECT_EQ(platform::copyAttribute(appEl, "AXTitle").value, Value("Editor"));
  EXPECT_EQ(platform::copyAttribute(appEl, "AXFocusedWindow").value,
            Value(sim.element("t", "main")));
  EXPECT_EQ(platform::copyAttribute(appEl, "AXWindows").value,
            Value(Value::List{sim.element("t", "main")}));
  // The focused element lies in the gated web content until the gate opens.
  EXPECT_EQ(platform::copyAttribute(appEl, "AXFocusedUIElement").error, platform::kAXErrorNoValue);
  // Opening the gate moves no focus: the composer had it all along and now becomes visible to the
  // tool.
  platform::setAttribute(appEl, "AXManualAccessibility", Value(true));
  EXPECT_EQ(platform::copyAttribute(appEl, "AXFocusedUIElement").value,
            Value(sim.element("t", "composer")));
  EXPECT_EQ(platform::copyAttribute(sim.element("t", "composer"), "AXParent").value,
            Value(sim.element("t", "web")));
  EXPECT_EQ(platform::copyAttribute(sim.element("t", "main"), "AXParent").value, Value(appEl));
  // Focus moves by writing AXFocused.
  ASSERT_EQ(platform::setAttribute(sim.element("t", "send"), "AXFocused", Value(true)), 0);
  // An application has one focus: giving it to `send` takes it from the composer, whose AXFocused
  // then reads false rather than failing as absent.
  EXPECT_EQ(platform::copyAttribute(sim.element("t", "composer"), "AXFocused").value, Value(false));
  EXPECT_EQ(platform::copyAttribute(appEl, "AXFocusedUIElement").value,
            Value(sim.element("t", "send")));
}

}  // namespace

namespace {

// The system-wide element is a valid one, so the answers are the Unsupported codes and not
// InvalidUIElement: a tool can tell an element that takes no such request from one that has
// vanished.
TEST(Accessibility, TheSystemWideElementHasNoActionsAndNoWritableAttributes) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  EXPECT_EQ(platform::performAction(p.systemWideElement(), "AXPress"),
            platform::kAXErrorActionUnsupported);
  EXPECT_EQ(platform::setAttribute(p.systemWideElement(), "AXValue", Value("x")),
            platform::kAXErrorAttributeUnsupported);
}

}  // namespace
