// Removing a Codex project as the host does it: node loads sidebar-pruner by name and calls it
// (pruner/calls.js), against the Codex scene served on a socket, with the host Corvane frontmost.
#include <gtest/gtest.h>

#include "tests/support/build_paths.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

using testsupport::ProcessResult;

constexpr const char* kAlpha[] = {"alpha", "/Users/mei/Projects/alpha", "42"};
constexpr const char* kQw[] = {"千问实验", "/Users/mei/项目/千问实验", "420"};

class CodexRemovalFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok()) << sim.error();
    served = std::make_unique<testsupport::ServedDesktop>(sim.desk);
    ASSERT_TRUE(served->ok()) << served->error();
  }

  // One host process making the calls in order ("," between calls).
  ProcessResult host(std::vector<std::string> words) {
    words.insert(words.begin(), testsupport::addonCalls());
    return served->run(testsupport::addonNode(), words, {}, testsupport::addonEnvironment());
  }
  static std::vector<std::string> call(const char* name, const char* const (&project)[3]) {
    return {name, project[0], project[1], project[2]};
  }
  static std::vector<std::string> then(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
    a.push_back(",");
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  int64_t toolRequests() const {
    int64_t n = 0;
    simdesk::Log log = sim.desk.log();
    for (const auto& e : log.entries()) n += e.tool == "sidebar-pruner";
    return n;
  }

  testsupport::SimDesk sim{"codex-main.json"};
  std::unique_ptr<testsupport::ServedDesktop> served;
};

TEST_F(CodexRemovalFlow, InspectThenRemove) {
  ProcessResult r = host(then(call("inspect", kAlpha), call("remove", kAlpha)));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "inspect: resolved\nremove: resolved\n");
  EXPECT_FALSE(sim.desk.find("cx-li-alpha"));
  EXPECT_EQ(sim.desk.frontmost(), sim.pid("codex"));
  EXPECT_EQ(sim.desk.log().presses("cx-confirm-alpha-remove"), 1);
  std::cout << "served inspect + remove: " << toolRequests() << " requests of the addon\n";
}

TEST_F(CodexRemovalFlow, QuietPrepareCommitAndTheSecondCommit) {
  ProcessResult r = host(
      then(then(call("prepareQuiet", kQw), {"commitQuiet", "@token"}), {"commitQuiet", "@token"}));
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(r.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0].substr(0, 23), "prepareQuiet: resolved ");
  EXPECT_EQ(lines[0].size(), 23u + 36u);
  EXPECT_EQ(lines[1], "commitQuiet: resolved");
  EXPECT_EQ(lines[2], "commitQuiet: rejected NATIVE_NOT_SUBMITTED Codex 的原项目确认已过期。");
  EXPECT_FALSE(sim.desk.find("cx-li-qw"));
  EXPECT_EQ(sim.desk.frontmost(), sim.pid("corvane"));
  EXPECT_EQ(sim.desk.log().presses("cx-confirm-qw-remove"), 1);
}

TEST_F(CodexRemovalFlow, RemoveRefusedWhileTheUserWorksInAnotherApp) {
  sim.desk.userActivate(sim.pid("chatgpt"));
  ProcessResult r = host(call("remove", kAlpha));
  EXPECT_EQ(r.out, "remove: rejected NATIVE_NOT_SUBMITTED 请保持Corvane窗口可见后重试。\n");
  EXPECT_TRUE(sim.desk.shown("cx-li-alpha"));
  EXPECT_EQ(sim.desk.log().count("performAction"), 0);
}

}  // namespace
