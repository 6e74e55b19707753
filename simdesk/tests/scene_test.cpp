// Scenes: clear errors for bad ones, the dump of a good one.
#include <gtest/gtest.h>

#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using testsupport::SimDesk;

// `open` repeated n times, then `close` n times.
std::string nested(const std::string& open, const std::string& close, int n) {
  // With open "[", close "]" and n = 3 this gives "[[[]]]". Every level closes with the same text,
  // so n copies of it in a row pair up with the openers. The opener that ends in "children": [
  // works the same way with "]}", and its innermost group gets an empty child list.
  std::string out;
  for (int i = 0; i < n; ++i) out += open;
  for (int i = 0; i < n; ++i) out += close;
  return out;
}

TEST(Scene, BadScenesGiveClearErrors) {
  // An app's required fields without the braces around them, so that a case can close the object
  // at once or go on with a comma and the field it gets wrong. Used twice in one list, it makes
  // the duplicate key.
  const std::string app = R"("key": "a", "bundleId": "com.example.a", "bundle": "A.app")";
  // Some cases are well-formed JSON and fail only on a value. The code 1e20 parses as a number,
  // but C++ leaves the conversion of so large a double to an integer undefined, so its range has
  // to be tested first. The two nested cases go 20000 levels down, far past the limits of 64 and
  // 256 in their messages, and must end in an error too.
  struct Case {
    std::string json;
    std::string message;  // part of the error
  } cases[] = {
      {R"({"apps": [)", "malformed JSON"},
      {R"({"apps": [{)" + app + R"(}]} trailing)", "malformed JSON"},
      {R"({"apps": [{)" + app +
           R"(, "windows": [{"title": "w", "attrs": {"AXValue": {"colour": "red"}}}]}]})",
       "unknown attribute kind \"colour\""},
      {R"({"apps": [{)" + app +
           R"(, "windows": [{"title": "w", "on": [{"on": "press", "do": [{"show": "ghost"}]}]}]}]})",
       "unknown key \"ghost\""},
      {R"({"apps": [{)" + app +
           R"(, "windows": [{"title": "w", "attrs": {"AXLinked": {"keys": ["ghost"]}}}]}]})",
       "unknown key \"ghost\" in AXLinked"},
      {R"({"apps": [{)" + app +
           R"(, "windows": [{"key": "w", "on": [{"on": "press", "do": [{"fill": "w", "with": "t"}]}]}]}]})",
       "unknown template \"t\""},
      {R"({"apps": [{)" + app + R"(, "windows": [{"on": [{"on": "wobble", "do": []}]}]}]})",
       "unknown trigger \"wobble\""},
      {R"({"apps": [{)" + app + R"(, "windows": [{"frame": [1, 2, 3]}]}]})", "expected 4 numbers"},
      {R"({"apps": [{)" + app + R"(, "windows": [{"children": [{"title": "x"}]}]}]})",
       "node without a role"},
      {R"({"apps": [{)" + app + R"(, "windows": [{"colour": 1}]}]})", "unknown field \"colour\""},
      {R"({"apps": [{)" + app + R"(, "windows": [{"faults": [{"op": "peek"}]}]}]})",
       "unknown fault op \"peek\""},
      {R"({"apps": [{)" + app + R"(, "reactions": [{"on": "key", "do": [{"quit": "b"}]}]}]})",
       "needs a key \"code\""},
      {R"({"apps": [{)" + app +
           R"(, "reactions": [{"on": "key", "code": 53, "do": [{"quit": "b"}]}]}]})",
       "unknown app \"b\""},
      {R"({"apps": [{)" + app +
           R"(, "reactions": [{"on": "key", "code": 53, "do": [{"hook": "nope"}]}]}]})",
       "unknown hook \"nope\""},
      {R"({"apps": [{)" + app + R"(, "reactions": [{"on": "key", "code": 1e20, "do": []}]}]})",
       "expected a whole number from 0 to 65535"},
      {R"({"apps": [{)" + app + "}, {" + app + "}]}", "duplicate app key"},
      {R"({"apps": [{"key": "a", "bundle": "A.app"}]})", "without a \"bundleId\""},
      {R"({"front": "zz", "apps": [{)" + app + "}]}", "unknown app \"zz\""},
      {R"([1, 2])", "expected an object"},
      {R"({"apps": [{)" + app + R"(, "attrs": {"AXDeep": )" + nested("[", "]", 20000) + "}}]}",
       "lists nested deeper than 64"},
      {R"({"apps": [{)" + app + R"(, "windows": [{"children": [)" +
           nested(R"({"role": "AXGroup", "children": [)", "]}", 20000) + "]}]}]}",
       "elements nested deeper than 256"},
  };
  for (const auto& c : cases) {
    // A new desktop for each case, so the empty dump below speaks for this scene alone.
    SimDesk sim;
    auto err = sim.desk.loadJson(c.json, sim.root.path());
    // loadJson returns the error, or nothing on success. The assertion ends the whole test here,
    // because the next line dereferences err.
    ASSERT_TRUE(err) << c.json;
    EXPECT_NE(err->find(c.message), std::string::npos) << *err;
    // In the case that quits "b", app "a" is complete by itself; it must not stay behind when the
    // reaction's reference fails.
    EXPECT_EQ(sim.desk.dump(), "") << "a bad scene adds nothing";
  }
  SimDesk missing("no-such-scene.json");
  EXPECT_NE(missing.error().find("cannot read"), std::string::npos) << missing.error();
}

TEST(Scene, DumpIsReadableAndStable) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  // Two spaces of indent stand for one level, and both apps show a [focused] field because each
  // keeps its own focus. The toast is absent while it is hidden. The composer's line is split over
  // two literals, which the compiler joins.
  const char* expected =
      "app editor com.example.editor [front]\n"
      "  AXWindow:AXStandardWindow \"Project - Editor\" @0,0,800,600 #main\n"
      "    AXWebArea url=<https://app/index.html> @0,0,800,600 #web (gated)\n"
      "      AXButton \"Send\" .send-btn.primary @700,550,80,30 #send\n"
      "      AXTextArea value=\"\" placeholder=\"Ask anything\" @10,500,600,80 [focused] "
      "#composer\n"
      "app other com.example.other\n"
      "  AXWindow:AXStandardWindow \"Other\" @0,0,1000,700 #otherWin\n"
      "    AXTextField value=\"\" @10,10,200,24 [focused] #otherField\n";
  EXPECT_EQ(sim.desk.dump(), expected);
  sim.desk.show("toast");
  // Given a pid, dump prints that app alone: the editor's toast is found here, and the other app
  // is missing below. Six spaces is the indent of the web area's children.
  EXPECT_NE(sim.desk.dump(501).find("      AXStaticText value=\"Sent\" #toast\n"),
            std::string::npos)
      << sim.desk.dump(501);
  EXPECT_EQ(sim.desk.dump(501).find("app other"), std::string::npos);
}

TEST(Scene, BuilderAndJsonMakeTheSameDesktop) {
  Scene s;
  // Mind the argument order: window takes the title and then the key, node the role and then the
  // key.
  s.add(app("a", "com.example.a", "A.app")
            .win(window("W", "w")
                     .frame(0, 0, 10, 10)
                     .kids({
                         node("AXButton", "b").title("B").classes({"x", "y"}).domId("d"),
                         node("AXTextField", "f").value("v").focus(),
                     })));
  SimDesk built(s);
  ASSERT_TRUE(built.ok()) << built.error();
  SimDesk parsed;
  auto err = parsed.desk.loadJson(R"({"apps": [{"key": "a", "bundleId": "com.example.a",
      "bundle": "A.app", "windows": [{"key": "w", "title": "W", "frame": [0, 0, 10, 10],
      "children": [{"role": "AXButton", "key": "b", "title": "B", "classes": ["x", "y"],
                    "domId": "d"},
                   {"role": "AXTextField", "key": "f", "value": "v", "focused": true}]}]}]})",
                                  parsed.root.path());
  ASSERT_FALSE(err) << *err;
  // This compares only what a dump prints. Two dumps that both lacked a detail would still be
  // equal, so the next check looks for the button's title, DOM id, classes and key in the text
  // itself.
  EXPECT_EQ(built.desk.dump(), parsed.desk.dump());
  EXPECT_NE(built.desk.dump().find("AXButton \"B\" dom=\"d\" .x.y #b"), std::string::npos)
      << built.desk.dump();
}

}  // namespace
