// The Qwen scene of these tests, loaded per test, with the runs of folder-enlister against it
// and the edits that turn it into the situations the tests need.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "enlister/enlister.h"
#include "simdesk/open_panel.h"
#include "tests/support/in_process.h"
#include "tests/support/scene.h"

namespace enlister::testing {

using testsupport::Keys;

struct Outcome {
  int status = -1;
  std::string out, err;
  double seconds = 0;  // of the desktop's clock the run took
  // For runs on a fresh desktop: what the tool pressed and how many mouse events it posted.
  std::vector<std::string> pressed;
  int64_t mouseEvents = 0;
};

inline constexpr const char* kTool = "folder-enlister";

// One run of the tool, in this process, against the desktop of `sim`.
inline Outcome runOn(testsupport::SimDesk& sim, const std::vector<std::string>& args) {
  const double start = sim.desk.now();
  auto answered = testsupport::runInProcess([&](auto& in, auto& out, auto& err) {
    return enlister::run(sim.tool(kTool), args, in, out, err);
  });
  return {answered.status, answered.out, answered.err, sim.desk.now() - start, {}, 0};
}

// `prepare` for `folder` against a fresh copy of the Qwen scene, changed by `edit` first.
template <class Edit>
Outcome prepareOnFresh(const std::string& folder, Edit&& edit) {
  testsupport::SimDesk fresh("qwen-local-project.json");
  EXPECT_TRUE(fresh.ok()) << fresh.error();
  edit(fresh.desk);
  Outcome r = runOn(fresh, {"prepare", fresh.bundle("千问.app"), folder});
  r.pressed = fresh.desk.log().pressed();
  r.mouseEvents = fresh.desk.log().count("postMouse");
  return r;
}

class QwenDesk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok()) << sim.error();
    std::filesystem::create_directories(folder);
  }

  Outcome run(const std::vector<std::string>& args) { return runOn(sim, args); }
  Outcome prepare(const std::string& path) { return run({"prepare", bundle(), path}); }
  Outcome prepare() { return prepare(folder); }
  Outcome finish(const std::string& path) { return run({"finish", bundle(), path}); }
  Outcome finish() { return finish(folder); }

  std::string bundle() const { return sim.bundle("千问.app"); }
  platform::Pid qwen() const { return sim.pid("qwen"); }

  // Situations of the scene.
  void goMode() {  // Qwen Go shown, still in cloud mode
    sim.desk.set("qw-mode-go", "AXValue", 1);
    sim.desk.set("qw-mode-qwen", "AXValue", 0);
    sim.desk.show("qw-go-panel");
  }
  void localMode() {  // Qwen Go in local mode, its local list shown
    goMode();
    sim.desk.set("qw-mode-local", "AXValue", 1);
    sim.desk.set("qw-mode-cloud", "AXValue", 0);
    sim.desk.hide("qw-cloud-projects");
    sim.desk.show("qw-local-projects");
  }
  void openPanelNow() { ASSERT_TRUE(simdesk::openPanel(sim.desk, qwen(), {})); }

  // What the tool did, from the desktop's log.
  Keys pressed() const { return sim.desk.log().pressed(); }
  int64_t mouseEvents() const { return sim.desk.log().count("postMouse"); }
  // Every request the tool made to the other copy of Qwen.
  int64_t requestsToOtherCopy() const {
    int64_t n = 0;
    const simdesk::Log log = sim.desk.log();
    for (const auto& e : log.entries())
      if (e.tool == kTool && e.pid == sim.pid("qwen-beta")) ++n;
    return n;
  }

  static void expectDone(const Outcome& r, const std::string& word) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, word + "\n");
    EXPECT_EQ(r.err, "");
  }
  static void expectFailed(const Outcome& r, const std::string& message) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message + "\n");
  }

  testsupport::SimDesk sim{"qwen-local-project.json"};
  const std::string folder = sim.root / "Projects/corvane-site";
};

}  // namespace enlister::testing
