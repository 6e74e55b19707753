// The reading primitives against the Codex scene: labels, the search's bounds, presses, ancestry,
// dialogs, menu items and the comparison of displayed paths with the root.
#include <gtest/gtest.h>

#include <cstdlib>

#include "codex_desk.h"
#include "pruner/project.h"
#include "pruner/search.h"

namespace pruner::testing {
namespace {

using simdesk::node;

class Search : public CodexDesk {
 protected:
  void SetUp() override {
    CodexDesk::SetUp();
    // As the addon does before reading: Codex's web content builds its tree once asked.
    app = desk().applicationElement(pid("codex"));
    platform::setAttribute(app, "AXManualAccessibility", true);
  }
  Element el(const std::string& key) { return sim.element("sidebar-pruner", key); }
  Deadline soon() { return after(desk(), 5); }

  Element app;
};

TEST_F(Search, LabelPatternsAreFilledByPlainReplacement) {
  EXPECT_EQ(labels("a{}b", "Project actions for {}", "{} 的项目操作"),
            (Labels{"Project actions for a{}b", "a{}b 的项目操作"}));
  EXPECT_EQ(labels("x", "{}{}", "none"), (Labels{"xx", "none"}));
}

TEST_F(Search, LabelsCompareWholeTexts) {
  sim.desk.show("cx-edit-alpha");
  Element title = el("cx-edit-alpha-title");  // "Edit project"
  EXPECT_TRUE(pruner::hasLabel(title, {"Edit project"}));
  EXPECT_FALSE(pruner::hasLabel(title, {"Edit"}));
  EXPECT_FALSE(pruner::hasLabel(el("cx-composer-input"), {""}));  // an empty value never matches
  EXPECT_TRUE(pruner::hasLabel(el("cx-row-alpha"), {"alpha"}));   // by its description
  EXPECT_FALSE(pruner::hasLabel(el("cx-row-alpha"), {"Alpha"}));
}

TEST_F(Search, ReadsTellAbsenceFromBrokenRequests) {
  // Not supported: absent.
  EXPECT_TRUE(unbroken(readAttribute(el("cx-row-alpha"), "AXPlaceholderValue")).absent());
  sim.desk.fail("cx-row-alpha", {simdesk::Fault::Op::Read, "AXHelp", platform::kAXErrorFailure});
  try {
    unbroken(readAttribute(el("cx-row-alpha"), "AXHelp"));
    FAIL() << "a failed read passed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "无法读取 Codex 的辅助功能界面。请确认 Codex 正常运行后重试。");
  }
}

TEST_F(Search, ALookAsksEachRequestOnce) {
  sim.desk.show("cx-edit-alpha");
  Look look;
  const auto shown = dialogs(app, soon(), &look);
  ASSERT_EQ(shown.size(), 1u);
  // Other requests of elements the search read are asked, each answered as its own; the role
  // is answered from what the search read of the element.
  sim.desk.clearLog();
  Element title = el("cx-edit-alpha-title");
  EXPECT_TRUE(pruner::hasLabel(title, {"Edit project"}, &look));
  EXPECT_EQ(readAttribute(title, "AXRole", &look).text(), "AXHeading");
  EXPECT_EQ(sim.desk.log().reads(), 1);
  // Once the dialog closes, a search without the look sees it gone; the look answers what it
  // saw and asks nothing.
  sim.desk.hide("cx-edit-alpha");
  EXPECT_TRUE(dialogs(app, soon()).empty());
  sim.desk.clearLog();
  EXPECT_EQ(dialogs(app, soon(), &look), shown);
  EXPECT_TRUE(pruner::hasLabel(title, {"Edit project"}, &look));
  EXPECT_EQ(sim.desk.log().reads(), 0);
}

TEST_F(Search, SearchSkipsVanishedElementsAndNeverEntersMenuBars) {
  sim.desk.fail("cx-chat-1", {simdesk::Fault::Op::Read, "", platform::kAXErrorInvalidUIElement});
  sim.desk.append("cx-main",
                  node("AXMenuBar", "cx-menubar")
                      .kids({node("AXMenu", "cx-menubar-file")
                                 .kids({node("AXMenuItem", "cx-menubar-edit").title("Edit")})}));
  auto texts = findAll(
      windows(app),
      [](const Element&, const std::string& role, const std::string&) {
        return role == "AXStaticText" || role == "AXMenuItem";
      },
      soon());
  auto keyOf = [&](const Element& e) { return e.id; };
  bool sawVanishedChild = false, sawMenuBarItem = false;
  for (const Element& e : texts) {
    sawVanishedChild |= keyOf(e) == el("cx-chat-1-title").id;
    sawMenuBarItem |= keyOf(e) == el("cx-menubar-edit").id;
  }
  EXPECT_FALSE(sawVanishedChild);
  EXPECT_FALSE(sawMenuBarItem);
  EXPECT_FALSE(sim.desk.log().wasRead("cx-menubar-file"));
  EXPECT_EQ(texts.size(), 7u);  // the sidebar's eight texts but the one below the vanished row
}

TEST_F(Search, SearchFailsWhenItsRequestFailsOrItsDeadlineHasPassed) {
  auto everything = [](const Element&, const std::string&, const std::string&) { return true; };
  try {
    findAll({el("cx-row-alpha")}, everything, desk().now());
    FAIL() << "a search past its deadline passed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Codex 界面过大或响应超时，请显示目标项目后重试。");
  }
  // Codex stops answering: the request costs the messaging time-out, then fails.
  desk().setMessagingTimeout(app, 1.2);
  sim.desk.setUnresponsive(pid("codex"), true);
  double before = desk().now();
  try {
    findAll({el("cx-row-alpha")}, everything, soon());
    FAIL() << "a search with a failed request passed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Codex 界面已变化，请重试。");
  }
  EXPECT_DOUBLE_EQ(desk().now() - before, 1.2);
}

// The search may visit 6500 elements and one more; the next one due ends it.
TEST_F(Search, SearchVisitsAtMostSixThousandFiveHundredAndOneElements) {
  Element list = el("cx-threads");
  auto all = [](const Element&, const std::string&, const std::string&) { return true; };
  size_t present = findAll({list}, all, soon()).size();
  std::vector<simdesk::NodeSpec> filler;
  for (size_t i = present; i < kSearchLimit + 1; ++i)
    filler.push_back(node("AXStaticText").value("thread " + std::to_string(i)));
  for (auto& n : filler) sim.desk.append("cx-threads", n);
  EXPECT_EQ(findAll({list}, all, soon()).size(), kSearchLimit + 1);
  sim.desk.append("cx-threads", node("AXStaticText").value("one too many"));
  EXPECT_THROW(findAll({list}, all, soon()), std::runtime_error);
}

TEST_F(Search, PressRefusesAbsentAndDisabledControls) {
  sim.desk.set("cx-add-project", "AXEnabled", false);
  try {
    press(el("cx-add-project"));
    FAIL() << "a disabled button was pressed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Codex 中的项目操作不可用。");
  }
  EXPECT_EQ(presses("cx-add-project"), 0);
  EXPECT_THROW(press(std::nullopt), std::runtime_error);
  press(el("cx-new-thread"));  // no AXEnabled at all: pressed
  EXPECT_EQ(presses("cx-new-thread"), 1);
}

TEST_F(Search, AncestryAndDialogs) {
  Element row = el("cx-row-alpha");
  EXPECT_TRUE(underElement(row, row));
  EXPECT_TRUE(underElement(row, el("cx-main")));
  EXPECT_FALSE(underElement(row, el("cx-threads")));
  EXPECT_FALSE(underElement(std::nullopt, row));
  EXPECT_FALSE(underElement(row, std::nullopt));

  EXPECT_FALSE(onlyDialog(app, soon()));
  sim.desk.show("cx-confirm-alpha");
  EXPECT_EQ(onlyDialog(app, soon())->id, el("cx-confirm-alpha").id);
  sim.desk.show("cx-edit-qw");
  try {
    onlyDialog(app, soon());
    FAIL() << "two dialogs gave one";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Codex 中有多个对话框，请先完成或关闭后重试。");
  }
}

TEST_F(Search, MenuItemsAreTrimmedButNotOtherwiseLoosened) {
  sim.desk.show("cx-menu-alpha");
  Element menu = el("cx-menu-alpha");
  EXPECT_EQ(locateMenuItem(menu, soon()).size(), 1u);
  sim.desk.set("cx-menu-alpha-edit", "AXTitle", " \n Edit\t");
  EXPECT_EQ(locateMenuItem(menu, soon()).size(), 1u);
  sim.desk.set("cx-menu-alpha-edit", "AXTitle", "Edit…");
  EXPECT_EQ(locateMenuItem(menu, soon()).size(), 0u);
  MenuItems items = menuItems(menu, soon());
  EXPECT_EQ(items.finder.size(), 1u);
  EXPECT_EQ(items.remove.size(), 1u);
}

TEST(ShowsRoot, ComparesExactlyAfterNormalising) {
  setenv("HOME", "/Users/mei", 1);
  const std::string root = "/Users/mei/Projects/alpha";
  const std::string nfd = "/Users/mei/Cafe\xCC\x81";  // "Café" decomposed
  const std::string nfc = "/Users/mei/Caf\xC3\xA9";
  struct Case {
    std::string text, root;
    bool shows;
  } cases[] = {
      {root, root, true},
      {root + "/", root, false},
      {"/users/mei/Projects/alpha", root, false},
      {"~/Projects/alpha", root, true},
      {"~Projects/alpha", root, false},
      {"file:///Users/mei/Projects/alpha", root, true},
      {"file://localhost/Users/mei/Projects/alpha", root, true},
      {"file:/Users/mei/Projects/alpha", root, true},
      {"file:///Users/mei/Projects/%61lpha", root, true},
      {"file:///Users/mei/Projects/alpha/", root, false},
      {"file://server/Users/mei/Projects/alpha", root, false},
      {"file://mei@/Users/mei/Projects/alpha", root, false},
      {"file://localhost:80/Users/mei/Projects/alpha", root, false},
      {"file:///Users/mei/Projects/alpha?x", root, false},
      {"file:///Users/mei/Projects/alpha#x", root, false},
      {"file:///Users/mei/Projects/al%6", root, false},
      {"file:Users/mei/Projects/alpha", root, false},
      {"https://example.com/Users/mei/Projects/alpha", root, false},
      {"Projects/alpha", root, false},
      {"", root, false},
      {nfc, nfd, true},
      {nfd, nfc, true},
      {"file:///Users/mei/Caf%C3%A9", nfd, true},
  };
  for (const Case& c : cases) EXPECT_EQ(showsRoot(c.text, c.root), c.shows) << c.text;
}

}  // namespace
}  // namespace pruner::testing
