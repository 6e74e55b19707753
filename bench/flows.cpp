// Every step of every flow on pages of growing size, at a fixed cost per request: the requests
// each step makes, the virtual time it takes, and its polling passes against the minimal count.
// A pass is the requests between two waits, or between a wait and an act (a press, a key, a
// write: what is read after it is read afresh); a call of the host also begins a pass, since a
// tool called again must look again (the host may call it at any later time). A pass's reads
// are set against its minimal reads: one per read that asks for an attribute of an element not
// read before in the pass. Prints a table and writes CSV.
//
//   flows_bench [CSV] [--only TEXT] [--log SIZE]
//
// --only measures the steps whose name holds TEXT; --log prints the desktop's log of each
// measured step at the page size SIZE (one of the sizes below), then its passes, each with the
// reads it made again.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "simdesk/desktop.h"
#include "tests/flows/flow_steps.h"

namespace {

using testsupport::FlowStep;
using testsupport::SimDesk;

constexpr double kRequestCost = 250e-6;  // seconds a real client takes to answer a read

// Chat history and task lists as a real page has them: each unit is a group holding a text and
// a button, half of them before the page's content, half after it.
void addNoise(simdesk::NodeSpec& page, int elements) {
  std::vector<simdesk::NodeSpec> before, after;
  for (int i = 0; i * 3 < elements; ++i) {
    simdesk::NodeSpec unit = simdesk::node("AXGroup");
    unit.children.push_back(simdesk::node("AXStaticText")
                                .value("消息 " + std::to_string(i) + " · message history line"));
    unit.children.push_back(simdesk::node("AXButton").title("复制").desc("Copy"));
    (i % 2 ? after : before).push_back(std::move(unit));
  }
  page.children.insert(page.children.begin(), before.begin(), before.end());
  page.children.insert(page.children.end(), after.begin(), after.end());
}

// The noise goes into the first web area of every window of every app.
simdesk::NodeSpec* firstWebArea(simdesk::NodeSpec& n) {
  if (n.role == "AXWebArea") return &n;
  for (auto& c : n.children)
    if (auto* found = firstWebArea(c)) return found;
  return nullptr;
}

int countNodes(const simdesk::NodeSpec& n) {
  int total = 1;
  for (const auto& c : n.children) total += countNodes(c);
  return total;
}

struct Measure {
  int pageElements = 0;
  int status = 0;
  int64_t requests = 0;
  double seconds = 0;
  int passes = 0;
  int64_t worstPassReads = 0;
  int64_t worstPassMinimal = 0;
  double worstRatio = 0;
};

bool isWaitOrClock(const std::string& op) {
  return op == "wait" || op == "now" || op == "runAfter";
}

// Requests that change what the client shows: what is read after one is read afresh.
bool isAct(const std::string& op) {
  return op == "setAttribute" || op == "performAction" || op == "postKey" || op == "postMouse" ||
         op == "activate" || op == "unhide" || op == "yieldActivation" || op == "activateFrom" ||
         op == "openWithArguments" || op == "writePasteboard" || op == "clearPasteboard";
}

bool isRead(const std::string& op) {
  return op == "copyAttribute" || op == "copyAttributes";
}

// The names of a read's attributes ("AXRole,AXChildren" for a multiple-attribute read).
std::vector<std::string> attributesOf(const std::string& names) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t comma; (comma = names.find(',', at)) != std::string::npos; at = comma + 1)
    out.push_back(names.substr(at, comma - at));
  out.push_back(names.substr(at));
  return out;
}

// A pass's attribute reads, and the least of them that reads the same: one per read that asks
// for an attribute of an element not read before in the pass. A read that asks only for
// attributes already read in the pass is redundant, whether it asked for them alone or among
// others.
struct PassReads {
  int64_t reads = 0;
  int64_t minimal = 0;
  std::vector<const simdesk::LogEntry*> again;  // the redundant reads, in order
};

PassReads readsOf(const std::vector<const simdesk::LogEntry*>& pass) {
  std::set<std::tuple<int, uint64_t, std::string>> read;
  PassReads out;
  for (const auto* e : pass) {
    if (!isRead(e->op)) continue;
    ++out.reads;
    bool fresh = false;
    for (const auto& name : attributesOf(e->name))
      fresh |= read.insert({e->pid, e->node, name}).second;
    out.minimal += fresh;
    if (!fresh) out.again.push_back(e);
  }
  return out;
}

Measure measure(const FlowStep& step, int noise, bool printLog) {
  SimDesk sim;
  int page = 0;
  step.setUp(sim, [&](simdesk::Scene& scene) {
    for (auto& app : scene.apps)
      for (auto& win : app.windows)
        if (auto* web = firstWebArea(win)) {
          addNoise(*web, noise);
          page = std::max(page, countNodes(*web));
        }
  });
  sim.desk.setLatency({kRequestCost, kRequestCost, kRequestCost});
  sim.desk.clearLog();
  double start = sim.desk.now();
  auto answer = step.run(sim, sim.tool(step.tool));
  Measure m;
  m.pageElements = page;
  m.status = answer.status;
  m.seconds = sim.desk.now() - start;
  // Passes: the step's requests between two of its waits or acts; an act ends its pass, and a
  // later call of the host begins one.
  std::vector<std::vector<const simdesk::LogEntry*>> passes(1);
  simdesk::Log log = sim.desk.log();
  if (printLog) std::cout << log.text();
  const std::set<size_t> calls(answer.laterCalls.begin(), answer.laterCalls.end());
  for (size_t at = 0; at < log.entries().size(); ++at) {
    const simdesk::LogEntry& e = log.entries()[at];
    if (calls.count(at) && !passes.back().empty()) passes.emplace_back();
    if (e.tool != step.tool) continue;
    if (e.op == "wait") {
      if (!passes.back().empty()) passes.emplace_back();
      continue;
    }
    if (isWaitOrClock(e.op)) continue;
    passes.back().push_back(&e);
    ++m.requests;
    if (isAct(e.op)) passes.emplace_back();
  }
  for (const auto& pass : passes) {
    if (pass.empty()) continue;
    ++m.passes;
    PassReads r = readsOf(pass);
    if (printLog)
      std::cout << "pass " << m.passes << ": " << pass.size() << " requests, " << r.reads
                << " reads, " << r.minimal << " minimal; last " << pass.back()->op << " "
                << pass.back()->path << " " << pass.back()->name << "\n";
    if (printLog)
      for (const auto* e : r.again)
        std::cout << "  read again: " << e->op << " " << e->path << " " << e->name << "\n";
    if (r.reads == 0) continue;
    double ratio = static_cast<double>(r.reads) / static_cast<double>(r.minimal);
    if (ratio > m.worstRatio) {
      m.worstRatio = ratio;
      m.worstPassReads = r.reads;
      m.worstPassMinimal = r.minimal;
    }
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::string csvPath = "flows.csv";
  std::string only;
  int logSize = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--only" && i + 1 < argc)
      only = argv[++i];
    else if (arg == "--log" && i + 1 < argc)
      logSize = std::atoi(argv[++i]);
    else if (arg == "--help" || arg.starts_with('-')) {
      // An option it does not know is never taken for the CSV file's name.
      std::fprintf(arg == "--help" ? stdout : stderr,
                   "usage: flows_bench [CSV] [--only TEXT] [--log SIZE]\n");
      return arg == "--help" ? 0 : 2;
    } else
      csvPath = arg;
  }
  const int sizes[] = {50, 500, 2000, 8000};
  std::ofstream csv(csvPath);
  csv << "flow,page_elements,status,requests,virtual_seconds,passes,worst_pass_reads,"
         "worst_pass_minimal,worst_ratio\n";
  std::printf("%-40s %6s %6s %9s %10s %6s %s\n", "flow step", "page", "status", "requests",
              "virtual s", "passes", "worst pass reads/min");
  for (const auto& step : testsupport::flowSteps()) {
    if (step.name.find(only) == std::string::npos) continue;
    Measure base = measure(step, 0, false);
    for (int size : sizes) {
      int noise = std::max(0, size - base.pageElements);
      Measure m = noise || size == logSize ? measure(step, noise, size == logSize) : base;
      std::printf("%-40s %6d %6d %9lld %10.3f %6d %7lld/%-6lld %.2f\n", step.name.c_str(),
                  m.pageElements, m.status, static_cast<long long>(m.requests), m.seconds, m.passes,
                  static_cast<long long>(m.worstPassReads),
                  static_cast<long long>(m.worstPassMinimal), m.worstRatio);
      csv << '"' << step.name << "\"," << m.pageElements << ',' << m.status << ',' << m.requests
          << ',' << m.seconds << ',' << m.passes << ',' << m.worstPassReads << ','
          << m.worstPassMinimal << ',' << m.worstRatio << '\n';
    }
  }
  std::cout << "CSV written to " << csvPath << "\n";
  return 0;
}
