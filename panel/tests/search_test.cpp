// The search primitives and the polled conditions on small synthetic trees.
#include <gtest/gtest.h>

#include "panel/client.h"
#include "panel/conditions.h"
#include "panel/search.h"
#include "panel_desk.h"
#include "platform/bundle.h"
#include "platform/polling.h"

namespace fs = std::filesystem;
using namespace simdesk;

namespace panel::testing {
namespace {

// Builds small trees under a single window and hands out the tool's handles to their nodes, so the
// search functions can be called directly, without a pilot run.
class SearchTest : public PanelDesk {
 protected:
  // Loads one app whose window holds `kids`, and answers the tool's handle of a node.
  void loadWindow(std::vector<NodeSpec> kids) {
    Scene s;
    s.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
              .win(window("Open", "win").ident("open-panel").kids(std::move(kids))));
    load(s);
  }
  platform::Platform& tool() { return desk.platformFor("panel-pilot"); }
  Element handle(const std::string& key) {
    // An unknown key gives a handle with id 0 instead of stopping the test, so a misspelt key
    // shows up as a failed lookup further on.
    return Element{&tool(), pid("wb"), desk.find(key).value_or(0)};
  }
};

// Both nodes carry the same identifier, one inside the other. With a role given, the check box is
// passed over but its children are still searched; without one, the outer node wins.
TEST_F(SearchTest, RoleMismatchIsSkippedAndSearchedBelow) {
  loadWindow({node("AXCheckBox", "fake")
                  .ident("OKButton")
                  .kids({node("AXButton", "real").ident("OKButton")})});
  auto found = controlWithIdentifier({handle("win")}, "OKButton", "AXButton");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, *desk.find("real"));
  EXPECT_EQ(controlWithIdentifier({handle("win")}, "OKButton")->id, *desk.find("fake"))
      << "no role: first";
}

// The browser itself is found, but nothing beneath it or beneath the web area is; the plain group
// shows that children are normally entered.
TEST_F(SearchTest, NoDescentRolesAreExaminedButNotEntered) {
  loadWindow({node("AXBrowser", "browser")
                  .ident("ColumnView")
                  .kids({node("AXList", "inBrowser").ident("Deep")}),
              node("AXWebArea", "web").kids({node("AXButton", "inWeb").ident("WebButton")}),
              node("AXGroup", "group").kids({node("AXButton", "inGroup").ident("GroupButton")})});
  EXPECT_EQ(controlWithIdentifier({handle("win")}, "ColumnView", "AXBrowser")->id,
            *desk.find("browser"));
  EXPECT_FALSE(controlWithIdentifier({handle("win")}, "Deep"));
  EXPECT_FALSE(controlWithIdentifier({handle("win")}, "WebButton"));
  EXPECT_EQ(controlWithIdentifier({handle("win")}, "GroupButton")->id, *desk.find("inGroup"));
}

TEST_F(SearchTest, SearchExaminesAtMost260Elements) {
  // The window is the first entry; its children follow in order.
  std::vector<NodeSpec> kids;
  // The window is element 1, so button n is element n + 1: button259 is the 260th and is found,
  // button260 is the 261st and is not. With 300 buttons the tree is larger than the limit.
  for (int i = 1; i <= 300; ++i)
    kids.push_back(node("AXButton", "b" + std::to_string(i)).ident("button" + std::to_string(i)));
  loadWindow(std::move(kids));
  EXPECT_TRUE(controlWithIdentifier({handle("win")}, "button259")) << "the 260th element examined";
  // Drops the reads of the search above, so that the count below belongs to the failing search
  // alone.
  desk.clearLog();
  EXPECT_FALSE(controlWithIdentifier({handle("win")}, "button260"));
  // One copyAttributes request per element examined. Exactly 260 shows that the limit ended the
  // search, as the tree holds 301 elements.
  EXPECT_EQ(desk.log().count("copyAttributes"), 260);
}

TEST_F(SearchTest, AncestryTestLooksFifteenLevels) {
  NodeSpec chain = node("AXGroup", "level15");
  // Built from the inside out, so level15 is the innermost and level1 hangs directly under the
  // window. The window is thus the 15th element on the way up from level14, counting level14
  // itself, and the 16th from level15.
  for (int level = 14; level >= 1; --level)
    chain = node("AXGroup", "level" + std::to_string(level)).child(std::move(chain));
  loadWindow({std::move(chain)});
  EXPECT_TRUE(within(handle("level14"), handle("win")));
  EXPECT_FALSE(within(handle("level15"), handle("win")));
  EXPECT_TRUE(within(handle("win"), handle("win")));
  EXPECT_FALSE(within(std::nullopt, handle("win")));
}

TEST_F(SearchTest, WaitTriesOnceAndAfterEverySliceBeforeTheDeadline) {
  load(clients());
  struct Case {
    double seconds;
    // The counts fit a slice of 0.12 s. For 0.5 s the tries come at 0, 0.12, 0.24, 0.36 and 0.48,
    // which makes 5. For 0.12 s the second try would fall on the deadline itself and is not made.
    int tries;
  } cases[] = {{0.0, 1}, {0.12, 1}, {0.13, 2}, {0.5, 5}, {1.0, 9}};
  for (const auto& c : cases) {
    int tries = 0;
    const double start = tool().now();
    auto result = platform::pollUntil(tool(), c.seconds, kSlice, [&]() -> std::optional<int> {
      ++tries;
      return std::nullopt;
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(tries, c.tries) << c.seconds;
    EXPECT_GE(tool().now() - start, c.seconds) << "returns only once the deadline has passed";
  }
}

// Rows of a column browser: which selected items count as paths.
TEST_F(SearchTest, SelectionWalkTakesFileUrlsInsideSelectionsOnly) {
  const std::string alpha = folder("Projects/alpha");
  const std::string beta = folder("Projects/beta");
  const std::string gamma = folder("Projects/gamma");
  std::vector<NodeSpec> wide;
  std::vector<std::string> wideKeys;
  // One row more than the walk accepts. Gamma appears in this column alone, so its absence from
  // the result shows that the whole selection was dropped, not cut down to the first 64.
  for (int i = 0; i < 65; ++i) {
    wideKeys.push_back("w" + std::to_string(i));
    wide.push_back(node("AXRow", wideKeys.back()).url(platform::fileUrl(gamma, true)));
  }
  loadWindow(
      {node("AXBrowser", "browser")
           .ident("ColumnView")
           .kids({node("AXList", "col1")
                      .kids({node("AXRow", "alpha").url(platform::fileUrl(alpha, true)),
                             node("AXRow", "beta").url(platform::fileUrl(beta, true)),
                             node("AXRow", "text")
                                 .set("AXURL", platform::fileUrl(folder("Projects"), true)),
                             node("AXRow", "web").url("https://example.com/"),
                             node("AXRow", "missing").url(platform::fileUrl(folder("none"), true))})
                      .refs("AXSelectedChildren", {"alpha", "text", "web", "missing"}),
                  node("AXList", "col2")
                      .kids(std::move(wide))
                      .refs("AXSelectedChildren", wideKeys)})});
  std::set<std::string> paths;
  // Starts at level 0 and outside a selection, so a URL counts once the walk has passed through a
  // selected item.
  collectSelectedPaths(handle("browser"), paths, 0, false);
  EXPECT_EQ(paths, (std::set<std::string>{fs::canonical(alpha).string(),
                                          fs::canonical(folder("Projects")).string()}))
      << "beta is not selected, a web URL and a missing path add nothing, 65 rows are too many";
}

// How deep and how wide the walk follows a selection, and that a URL outside any selection is
// only passed through.
TEST_F(SearchTest, SelectionWalkStopsTwelveLevelsDownAndAtWideSelections) {
  const std::string url = platform::fileUrl(folder("Projects/alpha"), true);
  // The browser (level 0) and one column (level 1) selecting the given rows (level 2).
  auto browser = [](std::vector<NodeSpec> rows, std::vector<std::string> selected) {
    return node("AXBrowser", "browser")
        .ident("ColumnView")
        .child(node("AXList").kids(std::move(rows)).refs("AXSelectedChildren", selected));
  };
  // The rows share one URL and the result is a set, so 64 of them still give a single path. What
  // is tested is the number of selected items, not the number of paths.
  auto selecting = [&](int count) {
    std::vector<NodeSpec> rows;
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
      keys.push_back("r" + std::to_string(i));
      rows.push_back(node("AXRow", keys.back()).url(url));
    }
    return browser(std::move(rows), keys);
  };
  // One selected item at level 2 with a row `levels` further down.
  auto deep = [&](int levels) {
    // The selected item is at level 2 and the loop wraps the row in levels - 1 groups, so the row
    // ends up at level 2 + levels: deep(10) puts it at 12, deep(11) at 13.
    NodeSpec inner = node("AXRow").url(url);
    for (int i = 1; i < levels; ++i) inner = node("AXGroup").child(std::move(inner));
    return browser({node("AXGroup", "item").child(std::move(inner))}, {"item"});
  };
  struct Case {
    const char* what;
    NodeSpec browser;
    bool counted;
  } cases[] = {
      {"64 selected rows", selecting(64), true},
      {"65 selected rows", selecting(65), false},
      {"a row twelve levels down", deep(10), true},
      {"a row thirteen levels down", deep(11), false},
      {"a URL whose path holds a NUL byte",
       browser({node("AXRow", "nul").url(url + "%00x")}, {"nul"}), false},
      {"URLs on the browser and a column, nothing selected",
       node("AXBrowser", "browser")
           .ident("ColumnView")
           .url(url)
           .child(node("AXList").url(url).child(node("AXRow").url(url))),
       false},
  };
  // Not const, because the tree is moved out of the case into its scene; a case can be used once.
  for (auto& c : cases) {
    Desktop fresh;
    Scene s;
    s.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
              .win(window("Open", "win").child(std::move(c.browser))));
    ASSERT_FALSE(fresh.load(s, (root / "Apps")));
    platform::Platform& p = fresh.platformFor("panel-pilot");
    std::set<std::string> paths;
    collectSelectedPaths(Element{&p, *fresh.pidOf("wb"), *fresh.find("browser")}, paths, 0, false);
    const std::set<std::string> alpha{fs::canonical(folder("Projects/alpha")).string()};
    EXPECT_EQ(paths, c.counted ? alpha : std::set<std::string>{}) << c.what;
  }
}

TEST_F(SearchTest, SelectionMustBeTheFolderAndItsAncestors) {
  const std::string alpha = fs::canonical(folder("Projects/alpha")).string();
  const std::string parent = fs::canonical(folder("Projects")).string();
  const std::string beta = fs::canonical(folder("Projects/beta")).string();
  // "alp" is a string prefix of "alpha" but no parent of it, so ancestors have to be compared by
  // path component. It must exist on disk, as a missing path would add nothing to the selection
  // and the case would prove nothing.
  fs::create_directories(folder("Projects/alp"));
  const std::string prefix = fs::canonical(folder("Projects/alp")).string();
  // The first and last rows have the same selection and differ in the button alone, so both
  // conditions are needed: the button is enabled, and the selection holds the folder and nothing
  // but its ancestors.
  struct Case {
    const char* what;
    std::vector<std::string> selected;
    bool confirmed;
    bool enabled = true;
  } cases[] = {
      {"root, parent and folder", {"/", parent, alpha}, true},
      {"the folder alone", {alpha}, true},
      {"a sibling as well", {parent, alpha, beta}, false},
      {"the parent only", {"/", parent}, false},
      {"a name prefix is no ancestor", {prefix, alpha}, false},
      {"a disabled default button", {"/", parent, alpha}, false, false},
  };
  for (const auto& c : cases) {
    std::vector<NodeSpec> rows;
    std::vector<std::string> keys;
    for (const auto& path : c.selected) {
      keys.push_back("row" + std::to_string(keys.size()));
      rows.push_back(node("AXRow", keys.back()).url(platform::fileUrl(path, true)));
    }
    Desktop fresh;
    Scene s;
    s.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
              .win(window("Open", "win")
                       .ident("open-panel")
                       .kids({node("AXButton", "ok").ident("OKButton").enabled(c.enabled),
                              node("AXBrowser")
                                  .ident("ColumnView")
                                  .kids({node("AXList")
                                             .kids(std::move(rows))
                                             .refs("AXSelectedChildren", keys)})})));
    ASSERT_FALSE(fresh.load(s, (root / "Apps")));
    platform::Platform& p = fresh.platformFor("panel-pilot");
    const platform::Pid wb = *fresh.pidOf("wb");
    // Filled by position, so a change in the order of PanelState's fields must be followed here.
    // The last value is the canonical folder, which the selected paths are compared with; the
    // panel is looked up just below.
    PanelState state{p,  {},   ClientHandle{wb, p.applicationElement(wb)}, std::nullopt, {},
                     {}, alpha};
    state.panel = controlWithIdentifier(windows(state.client->application), "open-panel");
    EXPECT_EQ(selectionConfirmed(state).has_value(), c.confirmed) << c.what;
  }
}

}  // namespace
}  // namespace panel::testing
