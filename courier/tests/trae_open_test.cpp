// Opening a TRAE project's page: the page is judged by its header, the entry pressed once, and
// when TRAE does not take the press, Space posted to TRAE on the focused entry.
#include "courier/trae_open.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "courier/tests/desk_fixture.h"

namespace courier {
namespace {

using simdesk::Trigger;
using testsupport::Keys;

constexpr const char* kNotShown = "尚未确认 TRAE Agent 已选中这个项目。";

class TraeOpenProjectTest : public DeskTest {
 protected:
  // The change is applied to the scene before it loads. The second application gives the tests
  // something to switch to when the user leaves TRAE.
  void loadTrae(const Change& change = {}) {
    loadScene("trae-agent-sidebar.json", [&](simdesk::Scene& s) {
      if (change) change(s);
      s.add(simdesk::app("notes", "com.example.notes", "Notes.app")
                .win(simdesk::window("Notes", "notes-win").frame(1500, 0, 300, 200)));
    });
  }
  // Returns the failure message, or "" when the project was opened. The log is cleared and the
  // clock read after the setup, so keys(), elapsed() and the press counts cover openTraeProject()
  // alone, also when a test calls this repeatedly.
  std::string openProject(const std::string& project) {
    Client c = client("trae", "trae");
    c.request.project = project;
    c.request.root = "/Users/demo/Projects/" + project;
    c.request.projectId = "p-" + project;
    c.request.action = "openProject";
    platform::setAttribute(p().applicationElement(pid("trae")), "AXManualAccessibility", true);
    desk.clearLog();
    start = p().now();
    return failure([&] { openTraeProject(c); });
  }
  // A missing value and one that is no string both give "".
  std::string pageTitle() {
    auto value = desk.attribute("trae-page-title", "AXValue");
    const auto* s = value ? value->as<std::string>() : nullptr;
    return s ? *s : "";
  }
  // One keystroke makes two entries, down and then up, so a size of 2 means that Space was sent
  // once.
  Keys keys() {
    Keys out;
    const simdesk::Log log = desk.log();
    for (const auto& e : log.entries())
      if (e.op == "postKey") out.push_back(e.name);
    return out;
  }
  double elapsed() { return p().now() - start; }
  double start = 0;
};

// TRAE ignores a press on the project's entry.
Change pressIgnored(const std::string& entry) {
  return changing(entry, [](simdesk::NodeSpec& button) {
    // Only the Press reactions go. Others on the entry stay, among them the one that lets Space
    // open the project, and the empty Press reaction added afterwards changes nothing in the
    // scene.
    std::erase_if(button.reactions,
                  [](const simdesk::Reaction& r) { return r.on == Trigger::Press; });
    button.on(Trigger::Press, {});
  });
}

// The project's name counts with the Chinese prefix, with the English one and bare. Being shown
// already, the project needs neither a press nor a key.
TEST_F(TraeOpenProjectTest, ShownProjectIsLeftAsItIs) {
  loadTrae();
  for (const char* title :
       {"项目专属 · TRAE 宝 notes", "Project-specific · TRAE Bot notes", "notes"}) {
    desk.set("trae-page-title", "AXValue", title);
    EXPECT_EQ(openProject("notes"), "") << title;
    EXPECT_EQ(desk.log().count("performAction"), 0) << title;
    EXPECT_EQ(keys(), Keys{});
  }
}

// A page longer than a walk reads: the details button is the last element the walk reaches and
// the title follows it in the header. The header is looked at whole, so the project is shown.
TEST_F(TraeOpenProjectTest, HeaderCutByTheBoundIsLookedAtWhole) {
  loadTrae([](simdesk::Scene& s) {
    auto* header = testsupport::findNode(s, "trae-page-header");
    auto* solo = testsupport::findNode(s, "trae-solo");
    ASSERT_TRUE(header && solo);
    std::swap(header->children[1], header->children[2]);
    std::vector<simdesk::NodeSpec> many(4673, simdesk::node("AXGroup"));
    auto main = std::find_if(solo->children.begin(), solo->children.end(),
                             [](const simdesk::NodeSpec& n) { return n.key == "trae-main"; });
    solo->children.insert(main, simdesk::node("AXGroup").kids(std::move(many)));
  });
  platform::setAttribute(p().applicationElement(pid("trae")), "AXManualAccessibility", true);
  Look look;
  const WalkRecord page = walkRecord(look, el("trae-agent-web"));
  ASSERT_FALSE(page.complete);
  ASSERT_EQ(page.entries.back().element, el("trae-page-details"));
  EXPECT_EQ(openProject("notes"), "");
  EXPECT_EQ(desk.log().count("performAction"), 0);
  EXPECT_EQ(keys(), Keys{});
}

TEST_F(TraeOpenProjectTest, EntryIsPressedUntilTheHeaderShowsTheProject) {
  loadTrae();
  // The page shows another project's title beside its details button.
  EXPECT_EQ(openProject("corvane-site"), "");
  // The list holds a single press: while the header is still changing, the entry is not pressed
  // again.
  EXPECT_EQ(desk.log().pressed(), Keys{"trae-group-site-chat"});
  EXPECT_EQ(pageTitle(), "项目专属 · TRAE 宝 corvane-site");
  EXPECT_EQ(keys(), Keys{});
}

// If the name counted anywhere on the page, the chat reply would pass for the header and no key
// would be sent. The two key entries prove that the page was still judged as not showing the
// project.
TEST_F(TraeOpenProjectTest, TitleAwayFromTheDetailsButtonDoesNotCount) {
  loadTrae(pressIgnored("trae-group-site-chat"));
  // The project's name shows on the page, but not in the header; Space is taken.
  desk.set("trae-chat-reply", "AXValue", "corvane-site");
  EXPECT_EQ(openProject("corvane-site"), "");
  EXPECT_EQ(keys().size(), 2u);
}

// The order is press, wait of at least 4 seconds, focus, Space. Key code 49 is Space, sent without
// modifiers and addressed to TRAE's process.
TEST_F(TraeOpenProjectTest, IgnoredPressIsFollowedBySpaceOnTheFocusedEntry) {
  loadTrae(pressIgnored("trae-group-site-chat"));
  EXPECT_EQ(openProject("corvane-site"), "");
  const simdesk::Log log = desk.log();
  EXPECT_EQ(log.pressed(), Keys{"trae-group-site-chat"});
  EXPECT_EQ(log.count("setAttribute", "trae-group-site-chat", "AXFocused"), 1);
  const std::string to = " to=" + std::to_string(pid("trae"));
  EXPECT_EQ(keys(), (Keys{"49 down flags=0x0" + to, "49 up flags=0x0" + to}));
  EXPECT_EQ(pageTitle(), "项目专属 · TRAE 宝 corvane-site");
  EXPECT_GE(elapsed(), 4);
}

TEST_F(TraeOpenProjectTest, SpaceThatChangesNothingFailsAfterEightSeconds) {
  loadTrae([](simdesk::Scene& s) {
    pressIgnored("trae-group-site-chat")(s);
    // Clearing the reactions also removes the one to Space, which pressIgnored() leaves in place.
    changing("trae-group-site-chat", [](simdesk::NodeSpec& b) { b.reactions.clear(); })(s);
  });
  EXPECT_EQ(openProject("corvane-site"), kNotShown);
  EXPECT_EQ(keys().size(), 2u);
  // 4 seconds for the press and 8 for Space make 12. The two key entries above show that Space is
  // not repeated in that time.
  EXPECT_GE(elapsed(), 12);
  EXPECT_LT(elapsed(), 12 + 3 * kSlice);
}

TEST_F(TraeOpenProjectTest, UserWhoSwitchesAwayGetsNoKey) {
  loadTrae([](simdesk::Scene& s) {
    pressIgnored("trae-group-site-chat")(s);
    // Focusing the entry brings the other application forward, so the switch happens after the
    // press and right before the key. A check made only at the start would miss it.
    changing("trae-group-site-chat",
             [](simdesk::NodeSpec& b) { b.on(Trigger::Focus, {simdesk::front("notes")}); })(s);
  });
  EXPECT_EQ(openProject("corvane-site"), "客户端焦点已变化，请回到Corvane重试。");
  EXPECT_EQ(keys(), Keys{});
}

// Space acts on whatever holds the focus, so a failed focus write must end the attempt before any
// key is posted.
TEST_F(TraeOpenProjectTest, EntryThatTakesNoFocus) {
  loadTrae(pressIgnored("trae-group-site-chat"));
  desk.fail("trae-group-site-chat", {simdesk::Fault::Op::Write, "AXFocused", -25200});
  EXPECT_EQ(openProject("corvane-site"), "无法定位 TRAE Agent 中的项目按钮。");
  EXPECT_EQ(keys(), Keys{});
}

TEST_F(TraeOpenProjectTest, ProjectWithoutAChatEntry) {
  loadTrae();
  // With the bare project name as its description, the button is no longer recognised as the chat
  // entry, and nothing else is pressed in its place.
  desk.set("trae-group-site-chat", "AXDescription", "corvane-site");
  EXPECT_EQ(openProject("corvane-site"), "未找到这个项目的 TRAE 宝入口。");
  EXPECT_EQ(desk.log().count("performAction"), 0);
}

// Two projects named corvane, told apart in the sidebar by the folder one of them carries: the
// open page's header shows only the name, which the other project's page shows too. It may be
// that one's, so nothing is pressed and the run stops; a header that carries the project's
// folder shows the project.
class NamesakePage : public TraeOpenProjectTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NamesakePage, IsTakenForTheProjectOnlyByItsFolder) {
  const bool headerCarriesFolder = GetParam();
  loadTrae([&](simdesk::Scene& s) {
    testsupport::findNode(s, "trae-group-corvane-chat")->help("/Users/demo/Projects/corvane");
    if (headerCarriesFolder)
      testsupport::findNode(s, "trae-page-header")->help("/Users/demo/Projects/corvane");
  });
  desk.set("trae-page-title", "AXValue", "项目专属 · TRAE 宝 corvane");
  const std::string outcome = openProject("corvane");
  if (headerCarriesFolder) {
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(desk.log().count("performAction", {}, "AXPress"), 0);
  } else {
    EXPECT_EQ(outcome, "客户端中有同名项目，无法确认这个窗口对应的文件夹。");
    EXPECT_EQ(desk.log().count("performAction", {}, "AXPress"), 0);
    EXPECT_EQ(keys(), Keys{});
  }
}

INSTANTIATE_TEST_SUITE_P(Header, NamesakePage, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "WithTheFolder" : "WithTheNameAlone");
});

// The request carries a root and an id besides the name, yet the shared name still ends it before
// any press or click.
TEST_F(TraeOpenProjectTest, SameNameProjectsAreNeverOpenedOnAGuess) {
  loadTrae();
  EXPECT_EQ(openProject("corvane"), "客户端中有同名项目，无法确认这个窗口对应的文件夹。");
  EXPECT_EQ(desk.log().count("performAction") + desk.log().count("postMouse"), 0);
}

}  // namespace
}  // namespace courier
