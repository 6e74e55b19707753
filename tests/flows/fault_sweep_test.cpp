// The fault sweep over every flow the tools have, in-process: each step of each flow is run with
// its N-th request failed (once, or from then on) for every N, and must still answer once, act on
// nothing after a failed check when the failure lasts, and leave the user's pasteboard as it was.
// The default run samples N; CORVANE_FULL_SWEEP=1 runs every N and prints the outcomes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "tests/flows/fault_sweep.h"
#include "tests/support/case_names.h"

namespace {

using testsupport::FlowStep;

class FaultSweep : public ::testing::TestWithParam<const FlowStep*> {};

TEST_P(FaultSweep, EveryRunAnswersOnceAndLosesNothing) {
  const FlowStep& flow = *GetParam();
  bool full = testsupport::fullSweepRequested();
  auto report = testsupport::sweepFaults(flow, full);
  EXPECT_GT(report.runs, 0);
  // The report's sections are appended to the file CORVANE_SWEEP_REPORT names, sampled or full
  // (scripts/fault-sweep-report).
  if (const char* path = std::getenv("CORVANE_SWEEP_REPORT")) {
    std::ofstream out(path, std::ios::app);
    testsupport::printReport(out, flow, report);
  } else if (full) {
    testsupport::printReport(std::cout, flow, report);
  }
}

INSTANTIATE_TEST_SUITE_P(Flows, FaultSweep, ::testing::ValuesIn(testsupport::flowStepCases()),
                         testsupport::NamedBy<&FlowStep::name>());

}  // namespace
