// The element queries over small scenes that show where a query too loose or too eager fails.
#include "courier/queries.h"

#include <algorithm>
#include <set>

#include "courier/tests/desk_fixture.h"
#include "platform/polling.h"

namespace courier {
namespace {

using simdesk::app;
using simdesk::node;
using simdesk::window;

class QueriesTest : public DeskTest {
 protected:
  // One application whose single window holds `content`.
  void loadPage(std::vector<simdesk::NodeSpec> content) {
    simdesk::Scene s;
    s.add(testsupport::onePage(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app"), "WorkBuddy",
                               std::move(content)));
    load(s);
  }
  std::vector<std::string> keys(const std::vector<Element>& list) {
    std::vector<std::string> out;
    for (const auto& e : list)
      out.push_back(platform::readAttribute(e, "AXIdentifier").text().value_or(""));
    return out;
  }
  // The elements of a walk of `root` through a look of its own.
  std::vector<Element> walked(const Element& root) {
    Look look;
    std::vector<Element> out;
    for (const auto& entry : walkRecord(look, root).entries) out.push_back(entry.element);
    return out;
  }
};

// Sets the key as AXIdentifier too, since the scene key is not an attribute that a query could
// read back.
simdesk::NodeSpec named(std::string role, std::string key) {
  auto n = node(std::move(role), key);
  n.ident(key);
  return n;
}

TEST_F(QueriesTest, WalkIsPreOrderInChildOrder) {
  loadPage({named("AXGroup", "a")
                .kids({named("AXGroup", "a1").kids({named("AXButton", "a11")}),
                       named("AXButton", "a2")}),
            named("AXGroup", "b").kids({named("AXLink", "b1")})});
  EXPECT_EQ(keys(walked(el("a"))), (std::vector<std::string>{"a", "a1", "a11", "a2"}));
  auto all = walked(el("web"));
  all.erase(all.begin());
  EXPECT_EQ(keys(all), (std::vector<std::string>{"a", "a1", "a11", "a2", "b", "b1"}));
}

TEST_F(QueriesTest, WalkDoesNotEnterLeafRoles) {
  const char* leaves[] = {"AXStaticText", "AXImage", "AXTextArea", "AXTextField", "AXMenuBar"};
  std::vector<simdesk::NodeSpec> content;
  for (std::string role : leaves)
    content.push_back(named(role, role).kids({named("AXButton", role + "-inner")}));
  content.push_back(named("AXGroup", "group").kids({named("AXButton", "group-inner")}));
  loadPage(content);
  for (std::string role : leaves) {
    SCOPED_TRACE(role);
    // The root itself is always listed, whatever its role.
    EXPECT_EQ(keys(walked(el(role))), std::vector<std::string>{role});
    EXPECT_FALSE(desk.log().wasRead(role + "-inner"));
  }
  EXPECT_EQ(keys(walked(el("group"))), (std::vector<std::string>{"group", "group-inner"}));
}

TEST_F(QueriesTest, WalkStopsAt4800AndNeverReadsTheRest) {
  // 100 groups of 99 texts under the web area: 10001 elements. The first 4800 in pre-order are
  // the web area, groups 0 to 46 with their texts, group 47 and its first 98 texts.
  std::vector<simdesk::NodeSpec> groups;
  for (int g = 0; g < 100; ++g) {
    std::vector<simdesk::NodeSpec> texts;
    for (int t = 0; t < 99; ++t)
      texts.push_back(node("AXStaticText", "t" + std::to_string(g) + "-" + std::to_string(t)));
    groups.push_back(node("AXGroup", "g" + std::to_string(g)).kids(std::move(texts)));
  }
  loadPage(std::move(groups));
  desk.clearLog();

  auto list = walked(el("web"));
  ASSERT_EQ(list.size(), kMostNodes);
  EXPECT_EQ(list[1], el("g0"));
  EXPECT_EQ(list[2], el("t0-0"));
  EXPECT_EQ(list[4700], el("t46-98"));
  EXPECT_EQ(list[4701], el("g47"));
  EXPECT_EQ(list.back(), el("t47-97"));

  simdesk::Log log = desk.log();
  EXPECT_FALSE(log.wasRead("t47-98"));
  EXPECT_FALSE(log.wasRead("g48"));
  EXPECT_FALSE(log.wasRead("t99-0"));
  // The walk reads each element in one request.
  EXPECT_EQ(log.requests(), static_cast<int64_t>(kMostNodes));
  EXPECT_EQ(log.reads("g0"), 1);
  EXPECT_EQ(log.reads("t0-0"), 1);
  RecordProperty("reads", static_cast<int>(log.reads()));
}

TEST_F(QueriesTest, ClassTests) {
  struct Case {
    std::vector<std::string> classes;
    const char* name;
    bool has, exactly;
  } cases[] = {
      {{"taskItem"}, "taskItem", true, true},
      {{"taskItem-selected"}, "taskItem", true, false},
      {{"taskItemSelected"}, "taskItem", false, false},
      {{"task-list-group-title"}, "task-list-group", true, false},
      {{"task-list-group-title-icon"}, "task-list-group-title", true, false},
      {{"solo-lite-layout", "main"}, "solo-lite", true, false},
      {{"main", "solo-lite"}, "solo-lite", true, true},
      {{"-taskItem"}, "taskItem", false, false},
      {{}, "taskItem", false, false},
  };
  std::vector<simdesk::NodeSpec> content;
  for (size_t i = 0; i < std::size(cases); ++i)
    content.push_back(node("AXGroup", "c" + std::to_string(i)).classes(cases[i].classes));
  loadPage(content);
  Look look;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Entry e = entryOf(look, el("c" + std::to_string(i)));
    EXPECT_EQ(e.classes(), cases[i].classes);
    EXPECT_EQ(e.has(cases[i].name), cases[i].has);
    EXPECT_EQ(e.hasExactly(cases[i].name), cases[i].exactly);
  }
}

TEST_F(QueriesTest, ValuesOfTheWrongKindAreAbsent) {
  loadPage({node("AXGroup", "odd")
                .set("AXDOMClassList", platform::Value::List{"a", 1})
                .set("AXChildren", platform::Value::List{"not an element"})
                .set("AXTitle", 7)
                .fail(simdesk::Fault::Op::Read, "AXParent")});
  Look look;
  const Entry e = entryOf(look, el("odd"));
  EXPECT_FALSE(e.failed());
  EXPECT_TRUE(e.classes().empty());
  EXPECT_TRUE(e.children().empty());
  EXPECT_EQ(e.text("AXTitle"), "");
  EXPECT_TRUE(e.row["AXTitle"].present());
  EXPECT_FALSE(look.attribute(e.element, "AXNoSuchAttribute").present());
  bool failed = false;
  EXPECT_FALSE(parentIn(look, e.element, &failed));
  EXPECT_TRUE(failed);
  int climbed = 0;
  EXPECT_FALSE(climb(look, e.element, [&](const Element&) { return ++climbed, false; }));
  EXPECT_EQ(climbed, 1);
}

TEST_F(QueriesTest, LabelAndMatch) {
  struct Case {
    simdesk::NodeSpec n;
    std::string label;
    std::vector<std::string> names;
    bool match;
  };
  std::vector<Case> cases;
  cases.push_back({node("AXButton").title("").desc("Send"), "Send", {"Send"}, true});
  cases.push_back({node("AXButton").title("Send "), "Send ", {"Send"}, false});
  cases.push_back({node("AXButton").title("send"), "send", {"Send"}, false});
  cases.push_back({node("AXButton"), "", {""}, false});
  cases.push_back({node("AXButton").title(""), "", {""}, false});
  cases.push_back({node("AXButton").title(" "), " ", {"Send"}, false});
  cases.push_back({node("AXButton").title("Go").value("Send"), "Go", {"Send"}, true});
  cases.push_back({node("AXButton").value(3).desc("发送"), "发送", {"Send", "发送"}, true});
  std::vector<simdesk::NodeSpec> content;
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].n.key = "l" + std::to_string(i);
    content.push_back(cases[i].n);
  }
  loadPage(content);
  Look look;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Entry e = entryOf(look, el("l" + std::to_string(i)));
    EXPECT_EQ(e.label(), cases[i].label);
    EXPECT_EQ(e.labelled(cases[i].names), cases[i].match);
  }
}

TEST_F(QueriesTest, FrameAndPoint) {
  loadPage({node("AXButton", "ok").frame(10, 20, 100, 40),
            node("AXButton", "flat").frame(10, 20, 0, 20),
            node("AXButton", "thin").frame(10, 20, 20, 0),
            node("AXButton", "nowhere").set("AXSize", platform::Size{10, 10}),
            node("AXButton", "wrong")
                .set("AXPosition", platform::Size{1, 1})
                .set("AXSize", platform::Size{10, 10})});
  EXPECT_EQ(platform::readFrame(el("ok")), (Rect{10, 20, 100, 40}));
  EXPECT_EQ(point(el("ok")), (platform::Point{60, 40}));
  for (const char* key : {"flat", "thin", "nowhere", "wrong"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(platform::readFrame(el(key)));
    EXPECT_FALSE(point(el(key)));
  }
}

TEST_F(QueriesTest, ClimbStopsAt55) {
  simdesk::NodeSpec chain = node("AXGroup", "d59");
  for (int depth = 58; depth >= 0; --depth)
    chain = node("AXGroup", "d" + std::to_string(depth)).kids({chain});
  loadPage({chain});
  auto ancestry = [&](const Element& from) {
    Look look;
    std::vector<Element> out;
    climb(look, from, [&](const Element& up) { return out.push_back(up), false; });
    return out;
  };
  desk.clearLog();
  auto list = ancestry(el("d59"));
  ASSERT_EQ(list.size(), kMostAncestors);
  EXPECT_EQ(list.front(), el("d59"));
  EXPECT_EQ(list.back(), el("d5"));
  // The parent of the last entry that fits is not read.
  EXPECT_FALSE(desk.log().wasRead("d4"));
  EXPECT_EQ(desk.log().count("copyAttribute", "d5", "AXParent"), 0);
  // A short chain ends at the application element.
  auto shortList = ancestry(el("d0"));
  ASSERT_EQ(shortList.size(), 4u);
  EXPECT_EQ(shortList[1], el("web"));
  EXPECT_EQ(shortList[3], p().applicationElement(pid("wb")));
}

// White space here includes the zero-width space, the byte order mark, the no-break space and the
// ideographic space. A zero-width space between letters stays, because only the ends are trimmed.
TEST(CleanTest, TrimsBothEndsOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\u200B word \uFEFF\n", "word"},
      {"two words", "two words"},
      {"\u3000\u00A0a\u200Bb\t", "a\u200Bb"},
      {"\uFEFF\u200B \n", ""},
      {"", ""},
      {"\u180Ex", "\u180Ex"},  // not white space for the desktop
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(clean(c.in), c.out);
  }
}

TEST_F(QueriesTest, WaitChecksAtOnceThenAfterEachSlice) {
  loadPage({});
  int calls = 0;
  const double start = p().now();
  // The condition is tried at time zero and after each slice that ends before the deadline: one
  // call plus 14 more makes 15 within two seconds. No last try is made at the deadline itself.
  auto never = platform::pollUntil(p(), 2, kSlice, [&]() -> std::optional<int> {
    ++calls;
    // Never evaluated once the deadline has passed.
    EXPECT_LT(p().now(), start + 2);
    return std::nullopt;
  });
  EXPECT_FALSE(never);
  EXPECT_EQ(calls, 15);

  calls = 0;
  // The first value ends the wait and is returned as it is; a fourth call would show that polling
  // went on after success.
  auto third = platform::pollUntil(p(), kDefaultWait, kSlice, [&]() -> std::optional<int> {
    return ++calls == 3 ? std::optional<int>(42) : std::nullopt;
  });
  EXPECT_EQ(third, 42);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace courier

namespace courier {
namespace {

class WalkRecordTest : public QueriesTest {};

TEST_F(WalkRecordTest, ReadsEachElementOnceAndAgainFromTheLook) {
  loadPage({named("AXGroup", "a")
                .classes({"task-list-group"})
                .kids({named("AXGroup", "a1").kids({named("AXButton", "a11").title("Send")}),
                       named("AXStaticText", "a2").value("文本").kids({named("AXButton", "hid")})}),
            named("AXGroup", "b").domId("dom-b").kids({named("AXLink", "b1")})});
  desk.clearLog();
  Look look;
  WalkRecord record = walkRecord(look, el("web"));
  // One request per element.
  EXPECT_EQ(desk.log().requests(), static_cast<int64_t>(record.entries.size()));
  EXPECT_TRUE(record.complete);

  std::vector<std::string> ids;
  for (const auto& entry : record.entries) ids.push_back(entry.text("AXIdentifier"));
  ASSERT_EQ(ids, (std::vector<std::string>{"", "a", "a1", "a11", "a2", "b", "b1"}));
  EXPECT_TRUE(record.entries[1].hasExactly("task-list-group"));
  EXPECT_TRUE(record.entries[1].has("task-list"));
  EXPECT_FALSE(record.entries[1].hasExactly("task-list"));
  EXPECT_EQ(record.entries[3].label(), "Send");
  EXPECT_TRUE(record.entries[3].labelled({"Send"}));
  EXPECT_EQ(record.entries[4].text("AXValue"), "文本");
  EXPECT_EQ(record.entries[5].text("AXDOMIdentifier"), "dom-b");

  // A subtree walked again through the same look is answered from it, the parents too.
  desk.clearLog();
  ids.clear();
  for (const auto& entry : walkRecord(look, el("a")).entries)
    ids.push_back(entry.text("AXIdentifier"));
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "a1", "a11", "a2"}));
  EXPECT_EQ(parentIn(look, el("a11")), el("a1"));
  EXPECT_EQ(parentIn(look, el("a")), el("web"));
  EXPECT_EQ(desk.log().requests(), 0);
  // A new look reads afresh.
  Look next;
  walkRecord(next, el("a"));
  EXPECT_EQ(desk.log().requests(), 4);
}

// A walk cut at the bound is still the walk's pre-order from its root: a subtree the walk went
// past is whole in the look, and every entry's ancestors are known to it, so their tests read
// nothing. What the walk did not reach is read when a later walk gets there.
TEST_F(WalkRecordTest, CutAtTheBoundKeepsWholeSubtreesAndEveryAncestry) {
  std::vector<simdesk::NodeSpec> many;
  for (int i = 0; i < 5000; ++i) many.push_back(node("AXGroup"));
  loadPage({named("AXGroup", "first").kids({named("AXButton", "inside")}),
            named("AXGroup", "big").classes({"big-list"}).kids(std::move(many))});
  Look look;
  WalkRecord record = walkRecord(look, el("web"));
  ASSERT_FALSE(record.complete);
  ASSERT_EQ(record.entries.size(), kMostNodes);
  ASSERT_EQ(record.entries[3].text("AXIdentifier"), "big");
  const Element last = record.entries.back().element;
  desk.clearLog();

  WalkRecord first = walkRecord(look, el("first"));
  ASSERT_EQ(first.entries.size(), 2u);
  EXPECT_EQ(first.entries[1].text("AXIdentifier"), "inside");
  EXPECT_EQ(parentIn(look, last), el("big"));
  auto inBigList = [&](const Element& element) {
    return firstInAncestry(look, element, [](const Entry& entry) { return entry.has("big-list"); });
  };
  EXPECT_EQ(inBigList(last), el("big"));
  EXPECT_EQ(desk.log().requests(), 0);
  EXPECT_FALSE(inBigList(el("inside")));  // the chain above the web area is read for it
  EXPECT_FALSE(inBigList(el("first")));   // and not again
  // Nothing of the walk was read again (the parents are in its rows); above its root the
  // window and the application were read once each.
  int64_t aboveRoot = 0, inside = 0;
  std::set<uint64_t> above;
  const simdesk::Log log = desk.log();
  for (const auto& e : log.entries()) {
    if (e.op != "copyAttribute" && e.op != "copyAttributes") continue;
    const bool ofAnEntry = std::any_of(
        record.entries.begin(), record.entries.end(),
        [&](const Entry& r) { return r.element.pid == e.pid && r.element.id == e.node; });
    ++(ofAnEntry ? inside : aboveRoot);
    if (!ofAnEntry) {
      EXPECT_TRUE(above.insert(e.node).second) << e.path;
    }
  }
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(aboveRoot, 2) << "the window's and the application's, once";

  // The list the walk was cut inside: what was read of it is not read again.
  desk.clearLog();
  WalkRecord big = walkRecord(look, el("big"));
  EXPECT_EQ(big.entries.size(), kMostNodes);
  // The page walk read the list and 4796 of its children; the list's own walk takes 4799.
  EXPECT_EQ(desk.log().requests(), 3);
}

}  // namespace
}  // namespace courier
