// Typed reads: a value of another kind is none, the list policies, the absence rule, the three
// states of an answer and a row's answers by name, frames, labels and the ancestor chain.
#include "platform/ax.h"

#include "platform/tests/kit_scene.h"

namespace platform::testing {
namespace {

using simdesk::node;

TEST(AxValues, EachViewAnswersOnlyItsOwnKind) {
  Element e{reinterpret_cast<Platform*>(8), 5, 7};
  const Value text = "Send", truth = true, number = 2.5, element = e, empty;
  EXPECT_EQ(textOf(text), "Send");
  EXPECT_FALSE(textOf(number));
  EXPECT_FALSE(textOf(empty));
  EXPECT_EQ(truthOf(truth), true);
  // A number is not a truth value, even 1.
  EXPECT_FALSE(truthOf(Value(1)));
  EXPECT_EQ(numberOf(number), 2.5);
  EXPECT_FALSE(numberOf(truth));
  EXPECT_EQ(elementOf(element), e);
  EXPECT_FALSE(elementOf(text));
  // A handle that names no platform is no element.
  EXPECT_FALSE(elementOf(Value(Element{})));
  EXPECT_FALSE(elementOf(Value(ErrorSlot{kAXErrorNoValue})));
}

TEST(AxValues, BridgedTruthTakesTheNumbersZeroAndOneOnly) {
  EXPECT_EQ(bridgedTruthOf(Value(true)), true);
  EXPECT_EQ(bridgedTruthOf(Value(false)), false);
  EXPECT_EQ(bridgedTruthOf(Value(1)), true);
  EXPECT_EQ(bridgedTruthOf(Value(0)), false);
  EXPECT_FALSE(bridgedTruthOf(Value(2)));  // a mixed check box is neither
  EXPECT_FALSE(bridgedTruthOf(Value(0.5)));
  EXPECT_FALSE(bridgedTruthOf(Value("1")));
  EXPECT_FALSE(bridgedTruthOf(Value()));
}

TEST(AxValues, StrictListsDropEverythingLenientOnesSkipTheStranger) {
  Element a{reinterpret_cast<Platform*>(8), 5, 1}, b{reinterpret_cast<Platform*>(8), 5, 2};
  const Value mixed = Value::List{a, "stray", b};
  const Value pure = Value::List{a, b};
  EXPECT_FALSE(elementsOf(mixed, ListPolicy::Strict));
  EXPECT_EQ(elementsOf(mixed, ListPolicy::Lenient), (std::vector<Element>{a, b}));
  EXPECT_EQ(elementsOf(pure, ListPolicy::Strict), (std::vector<Element>{a, b}));
  EXPECT_EQ(textsOf(mixed, ListPolicy::Lenient), std::vector<std::string>{"stray"});
  EXPECT_FALSE(textsOf(mixed, ListPolicy::Strict));
  // Not a list at all is none under both policies; an empty list is an empty list.
  EXPECT_FALSE(elementsOf(Value("x"), ListPolicy::Lenient));
  EXPECT_EQ(elementsOf(Value(Value::List{}), ListPolicy::Strict), std::vector<Element>{});
}

TEST(AxValues, AbsenceIsFourCodes) {
  for (AXError code : {kAXErrorInvalidUIElement, kAXErrorAttributeUnsupported,
                       kAXErrorNotImplemented, kAXErrorNoValue})
    EXPECT_TRUE(isAbsence(code)) << code;
  for (AXError code : {kAXErrorSuccess, kAXErrorFailure, kAXErrorCannotComplete,
                       kAXErrorIllegalArgument, kAXErrorAPIDisabled})
    EXPECT_FALSE(isAbsence(code)) << code;
}

// Each answer keeps which of the three states it is in, and its code.
TEST(AxAnswers, ASingleReadIsPresentAbsentOrFailedWithItsCode) {
  using State = Answer::State;
  struct Case {
    AXResult<Value> result;
    State state;
    AXError code;
  } cases[] = {
      {{kAXErrorSuccess, Value("Save")}, State::Present, kAXErrorSuccess},
      {{kAXErrorSuccess, Value()}, State::Absent, kAXErrorSuccess},
      {{kAXErrorInvalidUIElement, {}}, State::Absent, kAXErrorInvalidUIElement},
      {{kAXErrorAttributeUnsupported, {}}, State::Absent, kAXErrorAttributeUnsupported},
      {{kAXErrorNotImplemented, {}}, State::Absent, kAXErrorNotImplemented},
      {{kAXErrorNoValue, {}}, State::Absent, kAXErrorNoValue},
      // A client that did not answer in time broke the request; it did not report an absence.
      {{kAXErrorCannotComplete, {}}, State::Failed, kAXErrorCannotComplete},
      {{kAXErrorFailure, {}}, State::Failed, kAXErrorFailure},
      {{kAXErrorAPIDisabled, {}}, State::Failed, kAXErrorAPIDisabled},
  };
  for (const auto& c : cases) {
    Answer answer = Answer::of(c.result);
    EXPECT_EQ(answer.state(), c.state) << c.result.error;
    EXPECT_EQ(answer.code(), c.code) << c.result.error;
    EXPECT_EQ(answer.value() != nullptr, c.state == State::Present) << c.result.error;
    EXPECT_EQ(answer.text().has_value(), c.state == State::Present) << c.result.error;
  }
}

TEST(AxAnswers, TypedViewsAnswerOnlyAPresentValueOfTheirKind) {
  Element e{reinterpret_cast<Platform*>(8), 5, 7};
  auto of = [](Value v) { return Answer::of({kAXErrorSuccess, std::move(v)}); };
  EXPECT_EQ(of("Send").text(), "Send");
  EXPECT_FALSE(of("Send").number());
  EXPECT_EQ(of(true).truth(), true);
  EXPECT_FALSE(of(1).truth());
  EXPECT_EQ(of(1).bridgedTruth(), true);
  EXPECT_EQ(of(2.5).number(), 2.5);
  EXPECT_EQ(of(e).element(), e);
  EXPECT_FALSE(of(Element{}).element());
  EXPECT_EQ(of(Point{1, 2}).point(), (Point{1, 2}));
  EXPECT_EQ(of(Size{3, 4}).size(), (Size{3, 4}));
  EXPECT_EQ(of(Url{"file:///a/"}).url(), Url{"file:///a/"});
  EXPECT_FALSE(of(Url{"file:///a/"}).text());
  const Value mixed = Value::List{e, "stray"};
  EXPECT_FALSE(of(mixed).elements(ListPolicy::Strict));
  EXPECT_EQ(of(mixed).elements(ListPolicy::Lenient), std::vector<Element>{e});
  EXPECT_EQ(of(mixed).texts(ListPolicy::Lenient), std::vector<std::string>{"stray"});
  EXPECT_FALSE(Answer::failure(kAXErrorFailure).text());
  EXPECT_FALSE(Answer::absence(kAXErrorNoValue).elements(ListPolicy::Lenient));
}

// A row answers by name; the request's own failure and a slot's error code follow the same
// absence rule as a single read, and a wrong count of values fails every name.
TEST(AxAnswers, ARowAnswersEachNameByTheRuleOfASingleRead) {
  using State = Answer::State;
  const std::vector<std::string> names = {"AXRole", "AXTitle", "AXValue", "AXEnabled"};
  Row row(names, {kAXErrorSuccess,
                  {Value("AXButton"), Value(ErrorSlot{kAXErrorNoValue}),
                   Value(ErrorSlot{kAXErrorCannotComplete}), Value()}});
  EXPECT_TRUE(row.complete());
  EXPECT_EQ(row["AXRole"].text(), "AXButton");
  EXPECT_EQ(row["AXTitle"].state(), State::Absent);
  EXPECT_EQ(row["AXTitle"].code(), kAXErrorNoValue);
  EXPECT_EQ(row["AXValue"].state(), State::Failed);
  EXPECT_EQ(row["AXValue"].code(), kAXErrorCannotComplete);
  EXPECT_EQ(row["AXEnabled"].state(), State::Absent);
  // A name not asked for is the caller's mistake, never a value.
  EXPECT_TRUE(row["AXSubrole"].failed());
  EXPECT_EQ(row["AXSubrole"].code(), kAXErrorIllegalArgument);
  EXPECT_TRUE(row.holds("AXValue"));
  EXPECT_FALSE(row.holds("AXSubrole"));

  struct Whole {
    AXResult<Value::List> answer;
    State state;
    AXError code;
  } wholes[] = {
      {{kAXErrorInvalidUIElement, {}}, State::Absent, kAXErrorInvalidUIElement},
      // A client that did not answer in time broke the request; it did not report an absence.
      {{kAXErrorCannotComplete, {}}, State::Failed, kAXErrorCannotComplete},
      // Three values for four names: none of them can be trusted to be its own.
      {{kAXErrorSuccess, {Value("AXButton"), Value("Save"), Value("x")}},
       State::Failed,
       kAXErrorFailure},
  };
  for (const auto& w : wholes) {
    Row whole(names, w.answer);
    EXPECT_FALSE(whole.complete());
    EXPECT_EQ(whole.error(), w.answer.error);
    for (const auto& name : names) {
      EXPECT_EQ(whole[name].state(), w.state) << w.answer.error << " " << name;
      EXPECT_EQ(whole[name].code(), w.code) << w.answer.error << " " << name;
    }
  }
  EXPECT_TRUE(Row()["AXRole"].failed());
}

class AxReads : public KitTest {};

TEST_F(AxReads, ReadsOnTheDesktop) {
  loadWindow(
      {node("AXButton", "save").title("Save").enabled(false).frame(10, 20, 80, 24),
       node("AXButton", "broken").title("Broken").fail(simdesk::Fault::Op::Read, "AXTitle")});
  EXPECT_EQ(readText(el("save"), "AXTitle"), "Save");
  EXPECT_EQ(readTruth(el("save"), "AXEnabled"), false);
  EXPECT_FALSE(readTruth(el("save"), "AXTitle"));
  EXPECT_FALSE(readText(el("broken"), "AXTitle"));
  EXPECT_EQ(readElement(el("save"), "AXParent"), el("win"));
  EXPECT_EQ(readElements(el("win"), "AXChildren", ListPolicy::Strict),
            (std::vector<Element>{el("save"), el("broken")}));
  auto frame = readFrame(el("save"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, (Rect{10, 20, 80, 24}));
  EXPECT_EQ(centre(*frame), (Point{50, 32}));
}

// Only a value read as empty, or said to be missing, is known to hold no text: a field whose
// read broke may hold the user's text.
TEST_F(AxReads, OnlyAKnownEmptyValueHoldsNoText) {
  using simdesk::Fault;
  loadWindow(
      {node("AXTextField", "empty").value(""), node("AXTextField", "typed").value("draft"),
       node("AXGroup", "none"), node("AXTextField", "number").value(0),
       node("AXTextField", "unsupported")
           .fail(Fault::Op::Read, "AXValue", kAXErrorAttributeUnsupported),
       node("AXTextField", "slow").fail(Fault::Op::Read, "AXValue", kAXErrorCannotComplete),
       node("AXTextField", "broken").fail(Fault::Op::Read, "AXValue", kAXErrorFailure),
       node("AXTextField", "stale").fail(Fault::Op::Read, "AXValue", kAXErrorInvalidUIElement)});
  for (const char* key : {"empty", "none", "unsupported"})
    EXPECT_TRUE(holdsNoText(el(key), "AXValue")) << key;
  for (const char* key : {"typed", "number", "slow", "broken", "stale"})
    EXPECT_FALSE(holdsNoText(el(key), "AXValue")) << key;
}

TEST_F(AxReads, FrameNeedsAPositionAndAPositiveSize) {
  loadWindow({node("AXButton", "flat").frame(10, 20, 0, 24), node("AXGroup", "none")});
  EXPECT_FALSE(readFrame(el("flat")));
  desk.clearLog();
  EXPECT_FALSE(readFrame(el("none")));
  // Without a position the size is never asked for.
  EXPECT_EQ(log().count("copyAttribute", "none", "AXSize"), 0);
}

TEST_F(AxReads, LabelsAreExactAndTriedInOrder) {
  loadWindow({node("AXButton", "send").title("").desc("Send").value("Sent"),
              node("AXButton", "blank").title(" "), node("AXButton", "nothing")});
  EXPECT_EQ(firstLabel(el("send")), "Send");
  EXPECT_EQ(firstLabel(el("blank")), " ");  // white space alone is a label
  EXPECT_EQ(firstLabel(el("nothing")), "");
  desk.clearLog();
  EXPECT_TRUE(hasLabel(el("send"), {"Send"}));
  // The description matched: the value is never read.
  EXPECT_EQ(log().count("copyAttribute", "send", "AXValue"), 0);
  EXPECT_TRUE(hasLabel(el("send"), {"Sent"}));
  EXPECT_FALSE(hasLabel(el("send"), {"send", "Send "}));
  EXPECT_FALSE(hasLabel(el("nothing"), {""}));
}

TEST_F(AxReads, AncestryIsBoundedAndReachesStopsAtTheAncestor) {
  // win > g0 > g1 > ... > g9
  simdesk::NodeSpec chain = node("AXGroup", "g9");
  for (int level = 8; level >= 0; --level)
    chain = node("AXGroup", "g" + std::to_string(level)).kids({std::move(chain)});
  loadWindow({std::move(chain)});

  auto all = ancestry(el("g9"), 100);
  ASSERT_EQ(all.size(), 12u);  // g9 ... g0, the window, the application
  EXPECT_EQ(all[10], el("win"));
  desk.clearLog();
  auto three = ancestry(el("g9"), 3);
  EXPECT_EQ(three, (std::vector<Element>{el("g9"), el("g8"), el("g7")}));
  // The parent of the last entry that fits is not read.
  EXPECT_EQ(log().count("copyAttribute", "g7", "AXParent"), 0);
  EXPECT_TRUE(ancestry(std::nullopt, 5).empty());

  EXPECT_TRUE(reaches(el("g9"), el("g9"), 1));
  EXPECT_TRUE(reaches(el("g9"), el("g5"), 5));
  EXPECT_FALSE(reaches(el("g9"), el("g5"), 4));
  EXPECT_FALSE(reaches(el("g9"), std::nullopt, 50));
  EXPECT_FALSE(reaches(std::nullopt, el("g9"), 50));
  desk.clearLog();
  EXPECT_TRUE(reaches(el("g9"), el("g8"), 50));
  EXPECT_EQ(log().count("copyAttribute", "g8", "AXParent"), 0);
}

}  // namespace
}  // namespace platform::testing
