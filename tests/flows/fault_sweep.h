// The fault sweep: runs one step of a flow again and again, each time from the desktop as the
// step's set-up left it (set up once), failing its N-th request (once, or every request from N
// on) for N = 1, 2, ... until a run makes fewer than N requests, for each of the codes a desktop
// answers when it goes wrong. Every run must still end with exactly one answer, act on nothing
// after a failed request when every request from then on fails, and leave the pasteboard as it
// was.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "simdesk/desktop.h"
#include "simdesk/request_faults.h"
#include "tests/flows/flow_steps.h"

namespace testsupport {

// The runs with one failure code, and their outcomes ("0 picker", "1 <message>", ...) counted.
struct CodeReport {
  int runs = 0;
  std::map<std::string, int> outcomes;
};

struct SweepReport {
  int runs = 0;
  int requestsUnfaulted = 0;
  std::map<platform::AXError, CodeReport> byCode;
};

// What must hold after one run of the step, whatever went wrong: exactly one answer in the tool's
// protocol, no act after a failed check when the failure was `lasting` (but for the flow's own
// exceptions), the pasteboard as it was unless a pasteboard request failed, and the flow's own
// checks.
void expectSoundRun(const FlowStep& flow, SimDesk& sim, const simdesk::FaultingPlatform& faulting,
                    bool lasting, const std::vector<platform::PasteboardItem>& pasteboardBefore,
                    const ToolAnswer& a);

// Every N when `full`, else the first requests and a spread sample of the rest.
SweepReport sweepFaults(const FlowStep& flow, bool full);

// Whether the whole sweep was asked for (CORVANE_FULL_SWEEP=1).
bool fullSweepRequested();

// The flow's section of the sweep's report, in Markdown: its runs, and per code the outcomes.
void printReport(std::ostream& out, const FlowStep& flow, const SweepReport& report);

}  // namespace testsupport
