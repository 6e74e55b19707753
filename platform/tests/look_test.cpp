// A look answers each request once, answers a single read from a complete row of the same
// element, ends when forgotten, serves the walk, and is made afresh for every polling pass.
#include "platform/look.h"

#include "platform/polling.h"
#include "platform/tests/kit_scene.h"
#include "platform/tree.h"

namespace platform::testing {
namespace {

using simdesk::Fault;
using simdesk::node;

class LookTest : public KitTest {
 protected:
  void loadButtons() {
    loadWindow({node("AXButton", "save").title("Save").desc("Saves"),
                node("AXButton", "broken").title("Broken").fail(Fault::Op::Read, "AXTitle"),
                node("AXTextField", "field").value("draft")});
  }
};

TEST_F(LookTest, EachRequestIsAskedOncePerLook) {
  loadButtons();
  desk.clearLog();
  Look look;
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(readAttribute(el("save"), "AXTitle", &look).text(), "Save");
    EXPECT_TRUE(readAttribute(el("broken"), "AXTitle", &look).failed());
    EXPECT_EQ(readRow(el("save"), {"AXRole", "AXDescription"}, &look)["AXDescription"].text(),
              "Saves");
  }
  EXPECT_EQ(log().count("copyAttribute", "save", "AXTitle"), 1);
  // A failed answer is kept too: the look stands for one moment of the client.
  EXPECT_EQ(log().count("copyAttribute", "broken", "AXTitle"), 1);
  EXPECT_EQ(log().count("copyAttributes", "save"), 1);
  // Other names, or the same names in another order, are other requests.
  readRow(el("save"), {"AXDescription", "AXRole"}, &look);
  readAttribute(el("save"), "AXHelp", &look);
  EXPECT_EQ(log().count("copyAttributes", "save"), 2);
  EXPECT_EQ(log().count("copyAttribute", "save", "AXHelp"), 1);
  // Without a look every read is asked.
  readAttribute(el("save"), "AXTitle");
  EXPECT_EQ(log().count("copyAttribute", "save", "AXTitle"), 2);
}

TEST_F(LookTest, ASingleReadIsAnsweredFromACompleteRowOfTheSameElement) {
  loadButtons();
  desk.clearLog();
  Look look;
  readRow(el("save"), {"AXRole", "AXTitle"}, &look);
  readRow(el("broken"), {"AXRole", "AXTitle"}, &look);
  EXPECT_EQ(readAttribute(el("save"), "AXTitle", &look).text(), "Save");
  EXPECT_EQ(readAttribute(el("save"), "AXRole", &look).text(), "AXButton");
  // The row's failing slot answers as the single read would: failed, with its code.
  Answer broken = readAttribute(el("broken"), "AXTitle", &look);
  EXPECT_TRUE(broken.failed());
  EXPECT_EQ(broken.code(), kAXErrorFailure);
  EXPECT_EQ(log().count("copyAttribute"), 0);
  // A name the row did not hold, or another element, is asked.
  EXPECT_EQ(readAttribute(el("save"), "AXDescription", &look).text(), "Saves");
  EXPECT_EQ(readAttribute(el("win"), "AXRole", &look).text(), "AXWindow");
  EXPECT_EQ(log().count("copyAttribute"), 2);
}

TEST_F(LookTest, ARowThatFailedAsAWholeAnswersNoSingleRead) {
  loadButtons();
  Element gone{&tool(), el("save").pid, 999999};
  desk.clearLog();
  Look look;
  EXPECT_TRUE(readRow(gone, {"AXRole", "AXTitle"}, &look)["AXRole"].absent());
  readAttribute(gone, "AXRole", &look);
  EXPECT_EQ(log().count("copyAttribute"), 1);
}

TEST_F(LookTest, AForgottenLookAsksAgainAndSeesTheChange) {
  loadButtons();
  Look look;
  EXPECT_EQ(readAttribute(el("field"), "AXValue", &look).text(), "draft");
  ASSERT_EQ(setAttribute(el("field"), "AXValue", Value("sent")), kAXErrorSuccess);
  // Until the act ends it, the look answers what it saw before.
  EXPECT_EQ(readAttribute(el("field"), "AXValue", &look).text(), "draft");
  look.forget();
  EXPECT_EQ(readAttribute(el("field"), "AXValue", &look).text(), "sent");
}

// The walk reads through the look: what it read for a node answers that node's later reads,
// and a second walk in the same look asks nothing.
TEST_F(LookTest, TheWalkReadsThroughTheLookAndHandsEachNodeItsRow) {
  loadButtons();
  desk.clearLog();
  Look look;
  WalkRules rules;
  rules.attributes = {"AXRole", "AXTitle", "AXChildren"};
  rules.look = &look;
  std::vector<std::string> titles;
  auto visit = [&](const WalkNode& n) {
    titles.push_back(n.row["AXTitle"].text().value_or("-"));
    return WalkStep::Enter;
  };
  walk(el("win"), rules, visit);
  EXPECT_EQ(titles, (std::vector<std::string>{"WorkBuddy", "Save", "-", "-"}));
  const auto asked = log().reads();
  walk(el("win"), rules, visit);
  EXPECT_EQ(readAttribute(el("save"), "AXTitle", &look).text(), "Save");
  EXPECT_EQ(log().reads(), asked);

  // Without names the walk's role and children reads are kept the same way.
  WalkRules plain;
  plain.look = &look;
  walk(el("win"), plain, [](const WalkNode&) { return WalkStep::Enter; });
  const auto plainAsked = log().reads();
  walk(el("win"), plain, [](const WalkNode&) { return WalkStep::Enter; });
  EXPECT_EQ(readAttribute(el("broken"), "AXRole", &look).text(), "AXButton");
  EXPECT_EQ(log().reads(), plainAsked);
}

// Every pass of a wait reads afresh; within a pass each element is asked once.
TEST_F(LookTest, EachPollingPassHasAFreshLook) {
  loadButtons();
  desk.clearLog();
  int passes = 0;
  auto found = pollUntil(tool(), 1.0, 0.1, "the field sent", [&](Look& look) {
    ++passes;
    if (passes == 3) setAttribute(el("field"), "AXValue", Value("sent"));
    auto first = readAttribute(el("field"), "AXValue", &look).text();
    auto again = readAttribute(el("field"), "AXValue", &look).text();
    EXPECT_EQ(first, again);
    return first == "sent" ? first : std::nullopt;
  });
  EXPECT_EQ(found, "sent");
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(log().count("copyAttribute", "field", "AXValue"), 3);
}

// The caller's look is started afresh by every pass and keeps what the last one read.
TEST_F(LookTest, AWaitWithTheCallersLookLeavesItHoldingTheLastPass) {
  loadButtons();
  desk.clearLog();
  Look look;
  readAttribute(el("save"), "AXTitle", &look);  // from before the wait: not kept
  int passes = 0;
  auto found = pollUntil(tool(), 1.0, 0.1, "the field sent", look, [&](Look& pass) {
    EXPECT_EQ(&pass, &look);
    if (++passes == 2) setAttribute(el("field"), "AXValue", Value("sent"));
    auto value = readAttribute(el("field"), "AXValue", &pass).text();
    return value == "sent" ? value : std::nullopt;
  });
  EXPECT_EQ(found, "sent");
  EXPECT_EQ(log().count("copyAttribute", "field", "AXValue"), 2);
  readAttribute(el("field"), "AXValue", &look);
  EXPECT_EQ(log().count("copyAttribute", "field", "AXValue"), 2);
  readAttribute(el("save"), "AXTitle", &look);
  EXPECT_EQ(log().count("copyAttribute", "save", "AXTitle"), 2);
}

}  // namespace
}  // namespace platform::testing
