// The word a binding tool answers must reach the host, or the tool must say that it did not: a
// standard output that is closed, full, or a pipe nobody reads ends with status 1 and the
// message on standard error, never with status 0 or by SIGPIPE.
#include <gtest/gtest.h>

#include <filesystem>

#include "simdesk/open_panel.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

using testsupport::Output;

// A run that answers a word: the tool, its scene and client, its arguments after the bundle.
struct AnsweringRun {
  std::string tool, scene, bundle, word;
  std::vector<std::string> before, after;
};

testsupport::ProcessResult run(const AnsweringRun& r, Output output) {
  testsupport::SimDesk sim(r.scene);
  EXPECT_TRUE(sim.ok()) << sim.error();
  simdesk::signalStart(sim.desk);  // the panel scene shows its open panel from the start
  const std::string folder = sim.root / "Projects/corvane-site";
  std::filesystem::create_directories(folder);
  testsupport::ServedDesktop served(sim.desk);
  EXPECT_TRUE(served.ok()) << served.error();
  std::vector<std::string> args = r.before;
  args.push_back(sim.bundle(r.bundle));
  args.push_back(folder);
  args.insert(args.end(), r.after.begin(), r.after.end());
  return served.run(r.tool, args, {}, {}, output);
}

const AnsweringRun kRuns[] = {
    {"group-binder", "workbuddy-group.json", "WorkBuddy.app", "picker", {"prepare"}, {"站点"}},
    {"folder-enlister", "qwen-local-project.json", "千问.app", "picker", {"prepare"}, {}},
    {"panel-pilot", "workbuddy-panel.json", "WorkBuddy.app", "selected", {}, {"adapter"}},
};

TEST(UnwrittenAnswer, EachToolAnswersItsWordWhenTheHostReadsIt) {
  for (const auto& r : kRuns) {
    auto result = run(r, Output::Captured);
    EXPECT_EQ(result.status, 0) << r.tool << ": " << result.err;
    EXPECT_EQ(result.out, r.word + "\n") << r.tool;
  }
}

TEST(UnwrittenAnswer, AnAnswerThatCannotBeWrittenEndsWithStatusOneAndTheMessage) {
  for (const auto& r : kRuns) {
    for (Output output : {Output::Closed, Output::Full, Output::BrokenPipe}) {
      auto result = run(r, output);
      EXPECT_EQ(result.status, 1) << r.tool << ", output " << static_cast<int>(output);
      EXPECT_EQ(result.err, "无法写出运行结果。\n")
          << r.tool << ", output " << static_cast<int>(output);
    }
  }
}

}  // namespace
