// Every step of every flow notes its own runs: each run of a tool, and each call of the addon,
// begins with its request or arguments and ends with its status and answer, in the desktop's log,
// without the caller's help.
#include <gtest/gtest.h>

#include "tests/flows/flow_steps.h"
#include "tests/support/case_names.h"

namespace {

using testsupport::FlowStep;

class RunNotes : public ::testing::TestWithParam<const FlowStep*> {};

TEST_P(RunNotes, EachRunBeginsWithItsRequestAndEndsWithItsOutcome) {
  const FlowStep& step = *GetParam();
  testsupport::SimDesk sim;
  step.setUp(sim, {});
  sim.desk.clearLog();
  const testsupport::ToolAnswer answer = step.run(sim, sim.tool(step.tool));
  const simdesk::Log log = sim.desk.log();

  std::vector<simdesk::LogEntry> runs, outcomes;
  bool open = false;
  for (const auto& e : log.entries()) {
    if (e.tool != step.tool) continue;
    if (e.op == "run") {
      EXPECT_FALSE(open) << "a run began inside another:\n" << log.text();
      EXPECT_FALSE(e.name.empty());
      runs.push_back(e);
      open = true;
    } else if (e.op == "outcome") {
      EXPECT_TRUE(open) << "an outcome outside a run:\n" << log.text();
      outcomes.push_back(e);
      open = false;
    } else {
      EXPECT_TRUE(open) << e.op << " outside a run:\n" << log.text();
    }
  }
  ASSERT_FALSE(runs.empty()) << log.text();
  EXPECT_EQ(runs.size(), outcomes.size());
  EXPECT_EQ(runs.size(), answer.laterCalls.size() + 1);
  // The last run's outcome is what the caller got: success or not, and its words.
  const simdesk::LogEntry& last = outcomes.back();
  EXPECT_EQ(last.code == 0, answer.status == 0) << last.code << " " << answer.status;
  const std::string& said = answer.status == 0 ? answer.out : answer.err;
  if (said.size() < 4000) {
    EXPECT_NE(said.find(last.name), std::string::npos) << last.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Flows, RunNotes, ::testing::ValuesIn(testsupport::flowStepCases()),
                         testsupport::NamedBy<&FlowStep::name>());

}  // namespace
