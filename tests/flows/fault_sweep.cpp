#include "tests/flows/fault_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace testsupport {

namespace {

using platform::AXError;

constexpr AXError kCodes[] = {platform::kAXErrorCannotComplete, platform::kAXErrorInvalidUIElement,
                              platform::kAXErrorFailure};

struct Run {
  ToolAnswer answer;
  int requests = 0;
  bool injected = false;
};

// One run of the step from `start`, the desktop as the step's set-up left it.
Run runFrom(const FlowStep& flow, SimDesk& sim, const simdesk::Desktop::Snapshot& start,
            std::optional<simdesk::RequestFault> rule) {
  EXPECT_TRUE(sim.desk.restore(start)) << "the desktop did not go back to the step's start";
  auto pasteboardBefore = sim.desk.pasteboard();
  simdesk::FaultingPlatform faulting(sim.tool(flow.tool), rule);
  Run r;
  r.answer = flow.run(sim, faulting);
  r.requests = faulting.requests();
  r.injected = faulting.injected();
  expectSoundRun(flow, sim, faulting, rule && rule->onward, pasteboardBefore, r.answer);
  return r;
}

std::string outcome(const ToolAnswer& a) {
  // Trailing newlines go, so "picker\n" with status 0 is tallied as "0 picker".
  std::string text = a.status == 0 ? a.out : a.err;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return std::to_string(a.status) + " " + text;
}

// Every run of the sweep started from the same desktop as a fresh set-up would leave it: the
// clean run once more, after all the faulted ones, asks the same requests, answers the same and
// leaves the same screen as the first; on a desktop set up afresh it asks as many and answers
// alike.
void expectSameStart(const FlowStep& flow, SimDesk& sim, const simdesk::Desktop::Snapshot& start,
                     const Run& clean, const std::string& cleanScreen) {
  SCOPED_TRACE(flow.name + ": the run without faults again");
  const Run again = runFrom(flow, sim, start, std::nullopt);
  EXPECT_EQ(again.requests, clean.requests);
  EXPECT_EQ(outcome(again.answer), outcome(clean.answer));
  EXPECT_EQ(sim.desk.dump(), cleanScreen);
  SimDesk fresh;
  flow.setUp(fresh, {});
  const Run first = runFrom(flow, fresh, fresh.desk.snapshot(), std::nullopt);
  EXPECT_EQ(first.requests, clean.requests) << "on a desktop set up afresh";
  EXPECT_EQ(first.answer.status, clean.answer.status) << "on a desktop set up afresh";
}

// A text as one cell of a Markdown table: its bars escaped, its line breaks as spaces.
std::string tableCell(const std::string& text) {
  std::string cell;
  for (char c : text) {
    if (c == '|')
      cell += "\\|";
    else
      cell += c == '\n' ? ' ' : c;
  }
  return cell;
}

}  // namespace

void expectSoundRun(const FlowStep& flow, SimDesk& sim, const simdesk::FaultingPlatform& faulting,
                    bool lasting, const std::vector<platform::PasteboardItem>& pasteboardBefore,
                    const ToolAnswer& a) {
  if (a.status == 0) {
    EXPECT_FALSE(a.out.empty()) << "a success answers on standard output";
    EXPECT_EQ(a.err, "") << "a success writes nothing to standard error";
  } else {
    EXPECT_TRUE(flow.failureStatuses.count(a.status)) << "status " << a.status;
    EXPECT_EQ(a.out, "") << "a failure writes nothing to standard output";
    EXPECT_FALSE(a.err.empty()) << "a failure says what to do";
  }
  if (lasting) {
    auto acts = faulting.actsAfterFailedCheck();
    auto check = faulting.firstFailedCheck();
    bool allowed = check && std::any_of(flow.actsAfterFailed.begin(), flow.actsAfterFailed.end(),
                                        [&](const auto& p) { return p.matches(*check); });
    if (!allowed) {
      EXPECT_TRUE(acts.empty()) << "after " << (check ? check->text() : "")
                                << " failed: " << (acts.empty() ? "" : acts.front().text());
    }
  }
  if (!faulting.failedPasteboardRequest()) {
    EXPECT_EQ(sim.desk.pasteboard(), pasteboardBefore) << "the pasteboard was left changed";
  }
  if (flow.check) flow.check(sim, a);
}

bool fullSweepRequested() {
  const char* v = std::getenv("CORVANE_FULL_SWEEP");
  return v && std::string(v) == "1";
}

SweepReport sweepFaults(const FlowStep& flow, bool full) {
  SweepReport report;
  // The step is set up once (its scene loaded, the flow's earlier steps run); every run starts
  // from the desktop as that left it.
  SimDesk sim;
  flow.setUp(sim, {});
  if (::testing::Test::HasFatalFailure()) return report;
  const simdesk::Desktop::Snapshot start = sim.desk.snapshot();
  Run clean = runFrom(flow, sim, start, std::nullopt);
  EXPECT_EQ(clean.answer.status, 0)
      << flow.name << " does not succeed without faults: " << clean.answer.err;
  const std::string cleanScreen = sim.desk.dump();
  report.requestsUnfaulted = clean.requests;
  // The sample: the first 3 requests, then about 6 spread over the rest.
  std::vector<int> ns;
  int step = full ? 1 : std::max(1, clean.requests / 6);
  for (int n = 1; n <= clean.requests + 1; n += (full || n < 3) ? 1 : step) ns.push_back(n);
  for (AXError code : kCodes) {
    for (bool onward : {false, true}) {
      for (int n : ns) {
        SCOPED_TRACE(flow.name + ": request " + std::to_string(n) + (onward ? " on" : " once") +
                     " fails with " + std::to_string(code));
        Run r = runFrom(flow, sim, start, simdesk::RequestFault{n, onward, code});
        ++report.runs;
        CodeReport& byCode = report.byCode[code];
        ++byCode.runs;
        ++byCode.outcomes[outcome(r.answer)];
        if (r.requests < n) break;  // the run ended before the fault
        if (::testing::Test::HasFatalFailure()) return report;
      }
    }
  }
  expectSameStart(flow, sim, start, clean, cleanScreen);
  return report;
}

void printReport(std::ostream& out, const FlowStep& flow, const SweepReport& report) {
  out << "## " << flow.name << " (" << flow.tool << ")\n\n"
      << report.runs << " runs; " << report.requestsUnfaulted << " requests without faults.\n\n"
      << "| code | runs | outcome (status and answer) | count |\n|---|---|---|---|\n";
  for (const auto& [code, byCode] : report.byCode) {
    // Only a code's first row carries the code and its run count.
    bool first = true;
    for (const auto& [what, count] : byCode.outcomes) {
      if (first)
        out << "| " << code << " | " << byCode.runs << " | ";
      else
        out << "| | | ";
      out << tableCell(what) << " | " << count << " |\n";
      first = false;
    }
  }
  out << "\n";
}

}  // namespace testsupport
