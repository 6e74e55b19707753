// Applications: running copies, quitting, restarting, starting from bundles, signatures, trust,
// and the clock tools wait on.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bundle.h"
#include "platform/polling.h"
#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using platform::Element;
using platform::Value;
using testsupport::SimDesk;

TEST(Apps, RunningCopiesAndBundlesOnDisk) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  auto copies = p.runningApplications("com.example.editor");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].pid, 501);
  EXPECT_EQ(copies[0].bundlePath, sim.bundle("Editor.app"));
  EXPECT_TRUE(copies[0].active);
  EXPECT_EQ(platform::bundleIdentifier(*copies[0].bundlePath), "com.example.editor");
  // The installed copy elsewhere has its bundle on disk too, but is not running.
  EXPECT_EQ(platform::bundleIdentifier(sim.bundle("Copies/Editor.app")), "com.example.editor");
  EXPECT_TRUE(p.runningApplications("com.example.none").empty());

  auto spare = sim.desk.start("spare");
  ASSERT_TRUE(spare);
  copies = p.runningApplications("com.example.editor");
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[1].pid, *spare);
  EXPECT_EQ(copies[1].bundlePath, sim.bundle("Copies/Editor.app"));
}

TEST(Apps, AbsoluteBundlePathsAreMadeOrKept) {
  SimDesk sim;
  const std::string made = sim.root / "Made/New.app";
  const std::string kept = sim.root / "Kept/Old.app";
  std::filesystem::create_directories(kept + "/Contents");
  {
    SimDesk other;  // a bundle written by another desktop, then moved here
    ASSERT_FALSE(other.desk.loadJson(
        R"({"apps": [{"key": "o", "bundleId": "com.example.disk", "bundle": "O.app"}]})",
        other.root.path()));
    std::filesystem::copy_file(other.bundle("O.app/Contents/Info.plist"),
                               kept + "/Contents/Info.plist");
  }
  auto err = sim.desk.loadJson(R"({"apps": [
      {"key": "m", "bundleId": "com.example.made", "bundle": ")" +
                                   made + R"("},
      {"key": "k", "bundleId": "com.example.scene", "bundle": ")" +
                                   kept + R"("}]})",
                               sim.root.path());
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(platform::bundleIdentifier(made), "com.example.made");
  EXPECT_EQ(platform::bundleIdentifier(kept), "com.example.disk");  // not rewritten
}

// A scene names its relative bundles below the bundle root; one that climbs out of it is refused
// before anything is written or loaded.
TEST(Apps, RelativeBundlesStayUnderTheBundleRoot) {
  struct Case {
    const char* bundle;
    bool accepted;
  } cases[] = {
      {"In.app", true},
      {"Sub/../In.app", true},
      {"../../escape-test.app", false},
      {"Sub/../../escape-test.app", false},
      {"..", false},
      {".", false},
  };
  for (const auto& c : cases) {
    SimDesk sim;
    const std::filesystem::path root = sim.root / "bundles/here";
    const std::string scene = R"({"apps": [{"key": "a", "bundleId": "com.example.a", "bundle": ")" +
                              std::string(c.bundle) + R"(", "running": true}]})";
    auto err = sim.desk.loadJson(scene, root.string());
    EXPECT_EQ(!err, c.accepted) << c.bundle << ": " << err.value_or("");
    if (c.accepted) continue;
    EXPECT_EQ(err.value_or(""),
              "scene: app a: bundle \"" + std::string(c.bundle) + "\" leaves the bundle root");
    for (const char* outside : {"escape-test.app", "bundles/escape-test.app", "bundles/Contents",
                                "bundles/here/Contents"})
      EXPECT_FALSE(std::filesystem::exists(sim.root / outside)) << c.bundle;
    EXPECT_TRUE(sim.tool("t").runningApplications("com.example.a").empty()) << c.bundle;
  }
}

TEST(Apps, QuitAndRestartWithANewPid) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  platform::Pid old = sim.pid("editor");
  Element oldApp = p.applicationElement(old);
  Element oldWindow = sim.element("t", "main");

  auto fresh = sim.desk.restart(old);
  ASSERT_TRUE(fresh);
  EXPECT_NE(*fresh, old);
  EXPECT_EQ(sim.pid("editor"), *fresh);
  EXPECT_EQ(p.frontmostApplication()->pid, *fresh);
  EXPECT_EQ(platform::copyAttribute(oldApp, "AXRole").error, platform::kAXErrorInvalidUIElement);
  EXPECT_EQ(platform::copyAttribute(oldWindow, "AXTitle").error,
            platform::kAXErrorInvalidUIElement);
  EXPECT_TRUE(p.application(old)->terminated);
  // A fresh tree from the scene: the same window again, as another element.
  Element window = sim.element("t", "main");
  EXPECT_NE(window, oldWindow);
  EXPECT_EQ(platform::copyAttribute(window, "AXTitle").value, Value("Project - Editor"));

  ASSERT_TRUE(sim.desk.quit(*fresh));
  EXPECT_TRUE(p.runningApplications("com.example.editor").empty());
  EXPECT_EQ(platform::copyAttribute(window, "AXTitle").error, platform::kAXErrorInvalidUIElement);
  EXPECT_EQ(p.frontmostApplication()->pid, sim.pid("other"));
}

TEST(Apps, OpenStartsTheInstalledBundle) {
  Scene s;
  AppSpec trae = app("trae", "cn.trae.app", "TRAE.app");
  trae.running = false;
  trae.launchDelay = 1.5;
  s.add(app("host", "com.example.host", "Host.app")).add(trae);
  SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("courier");
  // Through a path with "." and a symbolic link: the file system decides what it names.
  std::filesystem::create_directory_symlink(sim.root.path(), sim.root / "link");
  auto err =
      p.openWithArguments({"-g", "-a", sim.root / "link/./TRAE.app", "--args", "--mode", "agent"});
  EXPECT_FALSE(err);
  EXPECT_TRUE(p.runningApplications("cn.trae.app").empty());  // still starting
  sim.desk.advance(1.5);
  auto running = p.runningApplications("cn.trae.app");
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(sim.desk.launchArguments(running[0].pid),
            (std::vector<std::string>{"--mode", "agent"}));
  EXPECT_EQ(p.frontmostApplication()->pid, sim.pid("host"));  // -g: stays behind
  EXPECT_EQ(sim.desk.log().count("openWithArguments"), 1);

  // An unknown bundle: the starter runs and fails by itself; nothing starts.
  EXPECT_FALSE(p.openWithArguments({"-a", sim.root / "Nothing.app"}));
  EXPECT_EQ(sim.desk.log().count("openWithArguments", "", "-a," + (sim.root / "Nothing.app")), 1);
  EXPECT_EQ(p.runningApplications("cn.trae.app").size(), 1u);

  // The starter itself cannot be started.
  sim.desk.quit(running[0].pid);
  sim.desk.failOpen("The file /usr/bin/open does not exist.");
  EXPECT_EQ(p.openWithArguments({"-g", "-a", sim.root / "TRAE.app"}),
            "The file /usr/bin/open does not exist.");
  sim.desk.advance(5);
  EXPECT_TRUE(p.runningApplications("cn.trae.app").empty());
}

TEST(Apps, SignatureAndTrust) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("pruner");
  EXPECT_EQ(p.checkSignature(501, "identifier \"com.example.editor\""), 0);
  EXPECT_EQ(p.checkSignature(501, "identifier \"com.example.other\""), -67050);
  EXPECT_EQ(p.checkSignature(502, "identifier \"com.example.editor\""), -67050);
  EXPECT_EQ(p.checkSignature(999, "identifier \"com.example.editor\""), -67068);  // no process
  ASSERT_TRUE(sim.desk.quit(501));
  EXPECT_EQ(p.checkSignature(501, "identifier \"com.example.editor\""), -67068);
  EXPECT_TRUE(p.isProcessTrusted());
  sim.desk.setTrusted("pruner", false);
  EXPECT_FALSE(p.isProcessTrusted());
  EXPECT_TRUE(sim.tool("courier").isProcessTrusted());
}

TEST(Apps, WaitInSlicesCountsVirtualTime) {
  SimDesk sim;
  auto& p = sim.tool("t");
  // Deadline polling as the tools do it: check, then a slice, until the deadline.
  int evaluations = 0;
  double deadline = p.now() + 2;
  for (;;) {
    ++evaluations;
    p.wait(0.14);
    if (p.now() >= deadline) break;
  }
  EXPECT_EQ(evaluations, 15);
  EXPECT_EQ(sim.desk.log().count("wait"), 15);
  EXPECT_NEAR(p.now(), 2.1, 1e-9);
}

// The tools' deadline polling on the virtual clock: the check runs at once and after each slice
// while the clock is before the deadline, never after it; delayed reactions fire during the
// slices; the waits only move the virtual clock.
TEST(Apps, DeadlinePollingCountsSlicesOnTheVirtualClock) {
  struct Case {
    const char* what;
    double timeout, slice;
    int yieldAt;  // evaluation that yields (0: none; -1: when "done" is shown)
    int evaluations;
    bool yielded;
    double elapsed;
  } cases[] = {
      {"2 s in 0.14 s slices, never true", 2, 0.14, 0, 15, false, 2.1},
      {"true at the fourth check", 2, 0.14, 4, 4, true, 0.42},
      {"no time at all: one check", 0, 0.14, 0, 1, false, 0.14},
      {"0.3 s in 0.12 s slices: not again at 0.36", 0.3, 0.12, 0, 3, false, 0.36},
      {"a reaction 0.5 s after the press", 2, 0.14, -1, 5, true, 0.56},
  };
  for (const auto& c : cases) {
    Scene s;
    s.add(app("a", "com.example.a", "A.app")
              .win(window("A", "win")
                       .kids({
                           node("AXButton", "go").on(Trigger::Press, {show("done").after(0.5)}),
                           node("AXStaticText", "done").hide(),
                       })));
    SimDesk sim(s);
    ASSERT_TRUE(sim.ok()) << sim.error();
    auto& p = sim.tool("t");
    ASSERT_EQ(platform::performAction(sim.element("t", "go"), "AXPress"), 0);
    Element done = sim.element("t", "done");
    int evaluations = 0;
    auto result = platform::pollUntil(p, c.timeout, c.slice, [&]() -> std::optional<int> {
      ++evaluations;
      if (c.yieldAt > 0 && evaluations == c.yieldAt) return evaluations;
      if (c.yieldAt < 0 && platform::copyAttribute(done, "AXRole").ok()) return evaluations;
      return std::nullopt;
    });
    EXPECT_EQ(evaluations, c.evaluations) << c.what;
    EXPECT_EQ(result.has_value(), c.yielded) << c.what;
    EXPECT_NEAR(sim.desk.now(), c.elapsed, 1e-9) << c.what;
    EXPECT_EQ(sim.desk.log().count("wait"), c.evaluations - (c.yielded ? 1 : 0)) << c.what;
  }
}

}  // namespace

// The user switches apps just before one chosen front query of one tool, and only then.
TEST(Apps, UserSwitchesAtTheChosenFrontQueryOfOneTool) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& tool = sim.tool("t");
  auto& bystander = sim.tool("b");
  const platform::Pid editor = sim.pid("editor"), other = sim.pid("other");
  ASSERT_EQ(tool.frontmostApplication()->pid, editor);
  sim.desk.userActivateAtFrontQuery("t", 3, other);
  // Another tool's queries do not count.
  EXPECT_EQ(bystander.frontmostApplication()->pid, editor);
  EXPECT_EQ(tool.frontmostApplication()->pid, editor);
  EXPECT_EQ(tool.frontmostApplication()->pid, editor);
  EXPECT_EQ(tool.frontmostApplication()->pid, other);
  EXPECT_EQ(sim.desk.frontmost(), other);
  // Once switched, the user stays where they went; a later switch back is not made for them.
  sim.desk.userActivate(editor);
  EXPECT_EQ(tool.frontmostApplication()->pid, editor);
  EXPECT_EQ(sim.desk.log().count("user.activate"), 2);
}
