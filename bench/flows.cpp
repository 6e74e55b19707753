// Every step of every flow on pages of growing size, at a fixed cost per request: the requests
// each step makes, the virtual time it takes, and its polling passes against the minimal count.
// A pass is the requests between two waits; its minimal count is one request per distinct read
// (the element and the attributes asked of it) and per act. Prints a table and writes CSV.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>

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
  int64_t worstPassRequests = 0;
  int64_t worstPassMinimal = 0;
  double worstRatio = 0;
};

bool isWaitOrClock(const std::string& op) {
  return op == "wait" || op == "now" || op == "runAfter";
}

Measure measure(const FlowStep& step, int noise) {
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
  // Passes: the step's requests between two of its waits.
  std::vector<std::vector<const simdesk::LogEntry*>> passes(1);
  simdesk::Log log = sim.desk.log();
  for (const auto& e : log.entries()) {
    if (e.tool != step.tool) continue;
    if (e.op == "wait") {
      if (!passes.back().empty()) passes.emplace_back();
      continue;
    }
    if (isWaitOrClock(e.op)) continue;
    passes.back().push_back(&e);
    ++m.requests;
  }
  for (const auto& pass : passes) {
    if (pass.empty()) continue;
    ++m.passes;
    std::set<std::tuple<std::string, int, uint64_t, std::string>> distinct;
    for (const auto* e : pass) distinct.insert({e->op, e->pid, e->node, e->name});
    auto minimal = static_cast<int64_t>(distinct.size());
    double ratio = static_cast<double>(pass.size()) / static_cast<double>(minimal);
    if (ratio > m.worstRatio) {
      m.worstRatio = ratio;
      m.worstPassRequests = static_cast<int64_t>(pass.size());
      m.worstPassMinimal = minimal;
    }
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::string csvPath = argc > 1 ? argv[1] : "flows.csv";
  const int sizes[] = {50, 500, 2000, 8000};
  std::ofstream csv(csvPath);
  csv << "flow,page_elements,status,requests,virtual_seconds,passes,worst_pass_requests,"
         "worst_pass_minimal,worst_ratio\n";
  std::printf("%-32s %6s %6s %9s %10s %6s %16s\n", "flow step", "page", "status", "requests",
              "virtual s", "passes", "worst pass/min");
  for (const auto& step : testsupport::flowSteps()) {
    Measure base = measure(step, 0);
    for (int size : sizes) {
      int noise = std::max(0, size - base.pageElements);
      Measure m = noise ? measure(step, noise) : base;
      std::printf("%-32s %6d %6d %9lld %10.3f %6d %7lld/%-6lld %.2f\n", step.name.c_str(),
                  m.pageElements, m.status, static_cast<long long>(m.requests), m.seconds, m.passes,
                  static_cast<long long>(m.worstPassRequests),
                  static_cast<long long>(m.worstPassMinimal), m.worstRatio);
      csv << '"' << step.name << "\"," << m.pageElements << ',' << m.status << ',' << m.requests
          << ',' << m.seconds << ',' << m.passes << ',' << m.worstPassRequests << ','
          << m.worstPassMinimal << ',' << m.worstRatio << '\n';
    }
  }
  std::cout << "CSV written to " << csvPath << "\n";
  return 0;
}
