// Finding the client, TRAE's Agent window and the web area.
#include "courier/client.h"

#include <filesystem>

#include "courier/step.h"
#include "courier/tests/desk_fixture.h"
#include "tests/support/case_names.h"

namespace courier {
namespace {

using simdesk::app;
using simdesk::node;
using simdesk::window;

// Adds two helpers for the window tests: one restacks a scene's windows before it is loaded, the
// other reads which window the application reports as focused, so a test can compare that before
// and after selectAgentWindow.
class ClientTest : public DeskTest {
 protected:
  // The scene of a file with its first app's windows in another stacking order.
  void loadSceneReordered(const std::string& name, std::vector<std::string> windowKeys) {
    loadScene(name, [&](simdesk::Scene& scene) {
      auto& windows = scene.apps[0].windows;
      // Rebuilt in the order of windowKeys: a window whose key is not named is dropped from the
      // scene, and a key that matches no window adds nothing. A caller has to name every window it
      // wants to keep.
      std::vector<simdesk::NodeSpec> ordered;
      for (const auto& key : windowKeys)
        for (const auto& w : windows)
          if (w.key == key) ordered.push_back(w);
      // Assigned only after the loops, which still read from the list being replaced.
      windows = ordered;
    });
  }
  // Asks the application element, so it tells which of that application's windows has the focus,
  // not which application is in front.
  std::optional<Element> focusedWindow(platform::Pid app) {
    return platform::readAttribute(p().applicationElement(app), "AXFocusedWindow").element();
  }
};

// Both running copies carry the same bundle identifier, so only the path can tell them apart.
TEST_F(ClientTest, RunningClientTakesOnlyTheCopyAtTheBundlePath) {
  simdesk::Scene s;
  s.add(app("a", "com.tencent.workbuddy.mac", "a/WorkBuddy.app"));
  s.add(app("b", "com.tencent.workbuddy.mac", "b/WorkBuddy.app"));
  load(s);
  std::filesystem::create_directory_symlink(bundlePath("b"), bundlePath("link"));
  // This copy exists on disk but is not in the scene, so its case shows that a bundle being there
  // is not enough: it must be running.
  std::filesystem::create_directories(bundlePath("c/WorkBuddy.app/Contents"));

  // Paths are compared by the place they lead to, not by their spelling: in
  // "a/./x/../WorkBuddy.app/" the dot drops out, "x" and ".." cancel though no folder x is made
  // here, and the last slash is ignored, which leaves a/WorkBuddy.app.
  struct Case {
    std::string path;
    std::string app;  // "" when none may be taken
  } cases[] = {
      {bundlePath("b/WorkBuddy.app"), "b"},
      {bundlePath("a/WorkBuddy.app"), "a"},
      {bundlePath("a/./x/../WorkBuddy.app/"), "a"},
      {bundlePath("link/WorkBuddy.app"), "b"},  // the same folder through a symbolic link
      {bundlePath("c/WorkBuddy.app"), ""},      // a third copy that is not running
      {bundlePath("WorkBuddy.app"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto found = runningClient(p(), "com.tencent.workbuddy.mac", bundleLocation(c.path));
    if (c.app.empty()) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->pid, pid(c.app));
    }
  }
  // The path belongs to a running copy but the identifier does not: both have to match.
  EXPECT_FALSE(runningClient(p(), "cn.trae.app", bundleLocation(bundlePath("a/WorkBuddy.app"))));
}

// Two windows qualify, one by a title ending in " - Agent", the other by the class solo-lite on a
// group two levels below its web area. The other three are near misses: classes that merely begin
// with solo-lite, a title of "Agent" alone, and a title with a space after "Agent".
TEST_F(ClientTest, AgentWindowByTitleOrExactPageClass) {
  simdesk::Scene s;
  s.add(app("trae", "cn.trae.app", "TRAE.app")
            .win(window("corvane - Agent", "titled").kids({node("AXWebArea")}))
            .win(window("corvane", "classed")
                     .kids({node("AXWebArea")
                                .kids({node("AXGroup").kids(
                                    {node("AXGroup").classes({"main", "solo-lite"})})})}))
            .win(window("corvane", "prefixed")
                     .kids({node("AXWebArea")
                                .kids({node("AXGroup").classes(
                                    {"solo-lite-layout", "solo-liteish"})})}))
            .win(window("Agent", "bare"))
            .win(window("corvane - Agent ", "trailing")));
  load(s);
  Look look;
  EXPECT_TRUE(isAgentWindow(look, el("titled")));
  EXPECT_TRUE(isAgentWindow(look, el("classed")));
  EXPECT_FALSE(isAgentWindow(look, el("prefixed")));
  EXPECT_FALSE(isAgentWindow(look, el("bare")));
  EXPECT_FALSE(isAgentWindow(look, el("trailing")));
}

TEST_F(ClientTest, SelectAgentWindowFindsItThroughTheWindowList) {
  // The IDE is in front and the Agent window, minimized, lies behind it.
  loadSceneReordered("trae-agent.json", {"trae-ide", "trae-agent"});
  desk.set("trae-agent", "AXMinimized", true);
  Client c = client("trae", "trae");
  // Guards the test's own premise: were the Agent window focused already, the checks below could
  // pass with nothing selected.
  ASSERT_NE(focusedWindow(pid("trae")), el("trae-agent"));

  EXPECT_EQ(failure([&] { selectAgentWindow(c); }), "");
  EXPECT_EQ(focusedWindow(pid("trae")), el("trae-agent"));
  auto log = desk.log();
  EXPECT_EQ(log.count("setAttribute", "trae-agent", "AXMinimized"), 1);
  EXPECT_EQ(log.count("performAction", "trae-agent", "AXRaise"), 1);
  // An Agent window that already exists is reached by restoring and raising it, so the IDE's
  // switch button stays unpressed.
  EXPECT_EQ(log.presses("trae-switch"), 0);
  EXPECT_TRUE(web(c));
}

TEST_F(ClientTest, SelectAgentWindowSwitchesFromTheIde) {
  loadScene("trae-ide.json");
  Client c = client("trae", "trae");
  EXPECT_FALSE(web(c));  // the IDE page is not a page to work on

  EXPECT_EQ(failure([&] { selectAgentWindow(c); }), "");
  auto log = desk.log();
  EXPECT_EQ(log.presses("trae-switch"), 1);
  EXPECT_EQ(log.presses("trae-agents-market"), 0);
  EXPECT_EQ(focusedWindow(pid("trae")), el("trae-agent"));
  // The same Client had no web area before the switch, and the test starts no new look in between,
  // so that earlier answer must not outlast selectAgentWindow.
  EXPECT_EQ(web(c), el("trae-agent-web"));
}

// One way for the selection to fail. Time and press together tell the stage that gave up: 10 s
// without a press is the search for a window or button running out, 12 s with a press is a switch
// that never took effect, and 0 s is a failure with no waiting.
struct SwitchCase {
  const char* name;
  std::function<void(simdesk::Desktop&)> change;
  const char* message;
  double seconds;  // virtual time the failure takes, at least
  bool pressed;    // the switch button was pressed
};
// GoogleTest calls this to print the parameter, so a failure shows the case's name instead of the
// struct's bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.name;
}

class SelectAgentWindowFailure : public ClientTest,
                                 public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SelectAgentWindowFailure, EndsWithItsMessage) {
  const SwitchCase& c = GetParam();
  loadScene("trae-ide.json");
  simdesk::Scene other;
  other.add(app("other", "com.example.other", "Other.app"));
  load(other);
  // TRAE is brought to the front before the case's change, so that only the case that activates
  // the other application starts with the user elsewhere.
  desk.userActivate(pid("trae"));
  c.change(desk);
  Client trae = client("trae", "trae");
  // Cleared once the Client exists, so the presses counted below are those of selectAgentWindow.
  desk.clearLog();
  const double start = p().now();
  EXPECT_EQ(failure([&] { selectAgentWindow(trae); }), c.message);
  EXPECT_GE(p().now() - start, c.seconds);
  // With the line above this makes a window of half a second: a 10 s case must end at 10 s or
  // later and before 10.5 s, so a wait that gives up early or overruns is caught.
  EXPECT_LT(p().now() - start, c.seconds + 0.5);
  EXPECT_EQ(desk.log().presses("trae-switch"), c.pressed ? 1 : 0);
  // Exists in the two-button case alone, where neither candidate may be guessed at.
  EXPECT_EQ(desk.log().presses("second"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectAgentWindowFailure,
    ::testing::Values(SwitchCase{"two switch buttons",
                                 [](simdesk::Desktop& d) {
                                   // A second button that qualifies makes the choice ambiguous,
                                   // and the search ends with the same message as when there is
                                   // none.
                                   d.append("trae-titlebar",
                                            node("AXButton", "second").desc("Open Agent Window"));
                                 },
                                 "未找到 TRAE 的 Agent 窗口或切换入口。", 10, false},
                      SwitchCase{"not the IDE page",
                                 [](simdesk::Desktop& d) {
                                   // With index.html as the last part of its URL the page no
                                   // longer counts as the IDE's, so the switch button is left
                                   // alone although it is still there.
                                   d.set("trae-ide-web", "AXURL",
                                         platform::Url{"file:///TRAE.app/workbench/index.html"});
                                 },
                                 "未找到 TRAE 的 Agent 窗口或切换入口。", 10, false},
                      SwitchCase{"switch does nothing",
                                 [](simdesk::Desktop& d) {
                                   // The replacement keeps the key and title but has no reaction:
                                   // the press succeeds and no Agent window follows.
                                   d.replace("trae-switch",
                                             {node("AXButton", "trae-switch").title("Agent")});
                                 },
                                 "TRAE 未切换到 Agent 窗口，请重试。", 12, true},
                      SwitchCase{"switch refused",
                                 [](simdesk::Desktop& d) {
                                   // The press itself is refused, so there is nothing to wait for.
                                   // The log still counts the attempt, hence pressed is true with
                                   // 0 seconds.
                                   d.fail("trae-switch", {simdesk::Fault::Op::Action, "AXPress",
                                                          platform::kAXErrorFailure});
                                 },
                                 "TRAE Agent 中的会话控件无法打开。", 0, true},
                      SwitchCase{"user went elsewhere",
                                 [](simdesk::Desktop& d) { d.userActivate(*d.pidOf("other")); },
                                 "客户端焦点已变化，请回到Corvane重试。", 0, false}),
    testsupport::NamedBy<&SwitchCase::name>());

TEST_F(ClientTest, AgentWindowNotFocusedAfterRaising) {
  loadSceneReordered("trae-agent.json", {"trae-ide", "trae-agent"});
  // The window is found but cannot be raised, so the IDE keeps the focus and the wait for the
  // Agent window runs for at least 4 s before it fails.
  desk.fail("trae-agent", {simdesk::Fault::Op::Action, "AXRaise", platform::kAXErrorFailure});
  Client c = client("trae", "trae");
  const double start = p().now();
  EXPECT_EQ(failure([&] { selectAgentWindow(c); }), "未能定位 TRAE Agent 窗口。");
  EXPECT_GE(p().now() - start, 4);
  // Only the Agent window counts as TRAE's page, even though it exists.
  EXPECT_FALSE(web(c));
}

TEST_F(ClientTest, OtherClientsHaveNoAgentWindowStep) {
  loadScene("workbuddy-main.json");
  Client c = client("workbuddy", "workbuddy");
  // Drops whatever making the Client asked of the desktop, so that zero requests speaks for
  // selectAgentWindow alone.
  desk.clearLog();
  selectAgentWindow(c);
  EXPECT_EQ(desk.log().requests(), 0);
}

TEST_F(ClientTest, WebFindsTheAreaOfTheFirstTwoWindowsOnly) {
  simdesk::Scene s;
  s.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
            .chrome()
            .win(window("WorkBuddy", "first").frame(0, 0, 400, 300).kids({node("AXGroup", "g1")}))
            .win(window("Settings", "second").kids({node("AXGroup", "g2")}))
            .win(window("Hidden", "third").kids({node("AXWebArea", "third-web")})));
  load(s);
  Client c = client("wb", "workbuddy");
  // The third window does hold a web area, so an empty answer here comes from the limit of two
  // windows; the two checks below show that it was not even read.
  EXPECT_FALSE(web(c));
  EXPECT_FALSE(desk.log().wasRead("third"));
  EXPECT_FALSE(desk.log().wasRead("third-web"));

  // A web area in the second window, which has no frame, is found by walking it (in the next
  // look: the page has changed since the last).
  desk.append("g2", node("AXGroup", "deeper").kids({node("AXWebArea", "second-web")}));
  c.newLook();
  EXPECT_EQ(web(c), el("second-web"));
}

TEST_F(ClientTest, WebPrefersTheAreaShownAtTheWindowsCentre) {
  // A small web area (a side panel) comes first in the tree; the page at the centre is the one.
  simdesk::Scene s;
  s.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
            .chrome()
            .win(window("WorkBuddy", "win")
                     .frame(0, 0, 800, 600)
                     .kids({node("AXGroup", "side")
                                .frame(0, 0, 100, 600)
                                .kids({node("AXWebArea", "side-web").frame(0, 0, 100, 600)}),
                            node("AXGroup", "main")
                                .frame(100, 0, 700, 600)
                                .kids({node("AXWebArea", "main-web")
                                           .frame(100, 0, 700, 600)
                                           .kids({node("AXGroup", "content")
                                                      .frame(100, 0, 700, 600)})})})));
  load(s);
  Client c = client("wb", "workbuddy");
  // The window's centre is (400, 300). The side area spans x from 0 to 100 and misses it, while
  // the main one spans 100 to 800 and covers it.
  EXPECT_EQ(web(c), el("main-web"));
  // With nothing at the centre but the window itself, the first area in the tree is taken.
  desk.set("main", "AXPosition", platform::Point{900, 0});
  // At x = 900 an element lies past the window's right edge at 800. All three are moved because
  // each has its own frame, and one left behind would still lie at the centre.
  desk.set("main-web", "AXPosition", platform::Point{900, 0});
  desk.set("content", "AXPosition", platform::Point{900, 0});
  c.newLook();
  EXPECT_EQ(web(c), el("side-web"));
}

// A scene and the key of the web area expected in it. The application's key in the scene and the
// provider's name are separate, as they can differ: qwen and qianwen.
struct SceneCase {
  const char* scene;
  const char* app;
  const char* provider;
  const char* area;
};
void PrintTo(const SceneCase& c, std::ostream* os) {
  *os << c.scene;
}

class WebOfScene : public ClientTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(WebOfScene, FindsTheClientsWebArea) {
  const SceneCase& c = GetParam();
  loadScene(c.scene);
  // The trailing underscore keeps the variable from hiding the fixture's client(), which its own
  // initializer calls.
  Client client_ = client(c.app, c.provider);
  EXPECT_EQ(web(client_), el(c.area));
  // The page shows only once the application was asked for its web content.
  EXPECT_GT(walkRecord(client_.look, *web(client_)).entries.size(), 10u);
}

// The test's name is made from the scene alone, so a second case for the same scene would clash
// with the first.
INSTANTIATE_TEST_SUITE_P(
    Scenes, WebOfScene,
    ::testing::Values(SceneCase{"workbuddy-main.json", "workbuddy", "workbuddy", "wb-web"},
                      SceneCase{"qwen-main.json", "qwen", "qianwen", "qw-web"},
                      SceneCase{"trae-agent.json", "trae", "trae", "trae-agent-web"}),
    [](const auto& info) { return testsupport::caseName(info.param.scene); });

TEST_F(ClientTest, WalkOfALargePageCostsOneRequestPerElement) {
  // 60 sections of 99 empty groups: every element is one whose role and children the walk reads.
  std::vector<simdesk::NodeSpec> sections;
  // Makes 60 × (1 + 99) = 6000 groups under the web area. The walk is expected to stop at exactly
  // kMostNodes entries, so if that limit is raised beyond the page's size, the page has to grow
  // with it.
  for (int i = 0; i < 60; ++i) {
    std::vector<simdesk::NodeSpec> groups(99, node("AXGroup"));
    sections.push_back(node("AXGroup").kids(std::move(groups)));
  }
  simdesk::Scene s;
  s.add(testsupport::onePage(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app").chrome(),
                             "WorkBuddy", std::move(sections)));
  load(s);
  Client c = client("wb", "workbuddy");
  desk.clearLog();
  auto area = web(c);
  ASSERT_TRUE(area);
  // Fatal on purpose: a walk that ended early would meet the request limit below without proving
  // anything.
  ASSERT_EQ(walkRecord(c.look, *area).entries.size(), kMostNodes);
  // Covers both finding the area and walking it. A second request per element would nearly double
  // the count and break the limit.
  const int64_t requests = desk.log().requests();
  // Finding the web area costs a handful of requests; the walk one request per element.
  EXPECT_LE(requests, static_cast<int64_t>(kMostNodes + 12));
  // Puts the count in the test report, so that it can be followed while the test still passes.
  RecordProperty("requests", static_cast<int>(requests));
}

// The query and fragment are cut off, a last slash is ignored and %2E is decoded to a dot. A
// longer name such as workbench.html.bak stays whole, so it cannot pass for workbench.html, and a
// URL without a path gives the empty string.
TEST(UrlLastPathComponentTest, Table) {
  struct Case {
    const char* url;
    const char* last;
  } cases[] = {
      {"file:///a/b/workbench.html", "workbench.html"},
      {"vscode-file://vscode-app/a/workbench.html?x=1#top", "workbench.html"},
      {"file:///a/workbench.html/", "workbench.html"},
      {"file:///a/workbench%2Ehtml", "workbench.html"},
      {"file:///a/workbench.html.bak", "workbench.html.bak"},
      {"https://host", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(urlLastPathComponent(c.url), c.last) << c.url;
}

}  // namespace
}  // namespace courier
