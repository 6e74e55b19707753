// The bounded walk: its orders, how each bound ends it, and what it reads per node.
#include "platform/tree.h"

#include "platform/tests/kit_scene.h"

namespace platform::testing {
namespace {

using simdesk::node;

class TreeTest : public KitTest {
 protected:
  // a(a1(a11), a2), b(b1) under the window.
  void loadSmallTree() {
    loadWindow(
        {node("AXGroup", "a")
             .ident("a")
             .kids({node("AXGroup", "a1").ident("a1").kids({node("AXButton", "a11").ident("a11")}),
                    node("AXButton", "a2").ident("a2")}),
         node("AXGroup", "b").ident("b").kids({node("AXLink", "b1").ident("b1")})});
  }
  // The identifiers of the nodes in visiting order (the window has none: "-").
  std::vector<std::string> order(const WalkRules& rules, Walked* walked = nullptr) {
    std::vector<std::string> seen;
    Walked w = walk(el("win"), rules, [&](const WalkNode& n) {
      seen.push_back(readText(n.element, "AXIdentifier").value_or("-"));
      return WalkStep::Enter;
    });
    if (walked) *walked = w;
    return seen;
  }
};

TEST_F(TreeTest, TheThreeOrders) {
  loadSmallTree();
  using V = std::vector<std::string>;
  struct Case {
    WalkOrder order;
    V expected;
  } cases[] = {
      {WalkOrder::DepthFirst, V{"-", "a", "a1", "a11", "a2", "b", "b1"}},
      {WalkOrder::DepthFirstLastChildFirst, V{"-", "b", "b1", "a", "a2", "a1", "a11"}},
      {WalkOrder::BreadthFirst, V{"-", "a", "b", "a1", "a2", "b1", "a11"}},
  };
  for (const auto& c : cases) {
    WalkRules rules;
    rules.order = c.order;
    Walked walked;
    EXPECT_EQ(order(rules, &walked), c.expected);
    EXPECT_EQ(walked.end, WalkEnd::Done);
    EXPECT_EQ(walked.visited, 7u);
  }
}

TEST_F(TreeTest, ClosedRolesAreVisitedButNotEntered) {
  loadSmallTree();
  desk.clearLog();
  WalkRules rules;
  rules.closedRoles = {"AXGroup"};
  EXPECT_EQ(order(rules), (std::vector<std::string>{"-", "a", "b"}));
  EXPECT_EQ(log().count("copyAttribute", "a", "AXChildren"), 0);
  EXPECT_FALSE(log().wasRead("a1"));
}

TEST_F(TreeTest, TheVisitorSkipsASubtreeOrStops) {
  loadSmallTree();
  std::vector<std::string> seen;
  Walked walked = walk(el("win"), {}, [&](const WalkNode& n) {
    auto id = readText(n.element, "AXIdentifier").value_or("-");
    seen.push_back(id);
    if (id == "a") return WalkStep::Skip;
    if (id == "b") return WalkStep::Stop;
    return WalkStep::Enter;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "a", "b"}));
  EXPECT_EQ(walked.end, WalkEnd::Stopped);
  EXPECT_EQ(walked.visited, 3u);
}

TEST_F(TreeTest, TheLimitEndsTheWalkBeforeAnythingMoreIsRead) {
  loadSmallTree();
  desk.clearLog();
  WalkRules rules;
  rules.mostNodes = 4;
  Walked walked;
  EXPECT_EQ(order(rules, &walked), (std::vector<std::string>{"-", "a", "a1", "a11"}));
  EXPECT_EQ(walked.end, WalkEnd::LimitReached);
  // The node that fills the walk is not entered, and nothing after it is read.
  EXPECT_EQ(log().count("copyAttribute", "a11", "AXChildren"), 0);
  EXPECT_FALSE(log().wasRead("a2"));
  // A limit the tree fits in exactly is no limit reached.
  rules.mostNodes = 7;
  EXPECT_EQ(order(rules, &walked).size(), 7u);
  EXPECT_EQ(walked.end, WalkEnd::Done);
}

TEST_F(TreeTest, OneMultipleAttributeReadPerNode) {
  loadSmallTree();
  desk.clearLog();
  WalkRules rules;
  rules.attributes = {"AXRole", "AXIdentifier", "AXChildren"};
  std::vector<std::string> ids;
  Walked walked = walk(el("win"), rules, [&](const WalkNode& n) {
    EXPECT_TRUE(n.readable());
    ids.push_back(n.row["AXIdentifier"].text().value_or("-"));
    return WalkStep::Enter;
  });
  EXPECT_EQ(ids, (std::vector<std::string>{"-", "a", "a1", "a11", "a2", "b", "b1"}));
  EXPECT_EQ(walked.end, WalkEnd::Done);
  EXPECT_EQ(log().reads(), 7);
  EXPECT_EQ(log().count("copyAttributes"), 7);
}

TEST_F(TreeTest, AnUnreadableNodeIsGivenToTheVisitorAndCountedWhenTheRulesSay) {
  loadSmallTree();
  // A handle of an element that does not exist: its read answers -25202.
  Element gone{&tool(), el("a").pid, 999999};
  for (bool countUnreadable : {true, false}) {
    WalkRules rules;
    rules.attributes = {"AXRole", "AXChildren"};
    rules.countUnreadable = countUnreadable;
    rules.mostNodes = 2;
    std::vector<AXError> codes;
    Walked walked = walk({gone, el("b")}, rules, [&](const WalkNode& n) {
      codes.push_back(n.row.error());
      EXPECT_EQ(n.readable(), n.row.error() == kAXErrorSuccess);
      return WalkStep::Enter;
    });
    EXPECT_EQ(codes.front(), kAXErrorInvalidUIElement);
    // Counted, it leaves room for b alone; not counted, for b and b1.
    EXPECT_EQ(codes.size(), countUnreadable ? 2u : 3u) << countUnreadable;
    EXPECT_EQ(walked.end, countUnreadable ? WalkEnd::LimitReached : WalkEnd::Done);
  }
}

TEST_F(TreeTest, AVisitedSetVisitsARepeatedElementOnce) {
  loadSmallTree();
  for (bool once : {false, true}) {
    WalkRules rules;
    rules.visitOnce = once;
    size_t visits = 0;
    walk({el("a1"), el("a1"), el("a")}, rules, [&](const WalkNode&) {
      ++visits;
      return WalkStep::Enter;
    });
    // a1 and a11 twice, then a, a1, a11, a2 (a1 and a11 seen already with the set).
    EXPECT_EQ(visits, once ? 4u : 8u);
  }
}

TEST_F(TreeTest, TheDeadlineEndsTheWalkEvenAfterMatches) {
  loadSmallTree();
  WalkRules rules;
  rules.deadline = tool().now() + 1;
  size_t visits = 0;
  Walked walked = walk(el("win"), rules, [&](const WalkNode&) {
    // Each node takes half a second of the client's time.
    tool().wait(0.5);
    ++visits;
    return WalkStep::Enter;
  });
  EXPECT_EQ(walked.end, WalkEnd::DeadlinePassed);
  EXPECT_EQ(visits, 2u);

  // A deadline already passed reads nothing.
  desk.clearLog();
  rules.deadline = tool().now();
  walked = walk(el("win"), rules, [&](const WalkNode&) { return WalkStep::Enter; });
  EXPECT_EQ(walked.end, WalkEnd::DeadlinePassed);
  EXPECT_EQ(walked.visited, 0u);
  EXPECT_EQ(log().reads(), 0);
}

}  // namespace
}  // namespace platform::testing
