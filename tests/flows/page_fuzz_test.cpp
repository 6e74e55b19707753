// The client's own page as fuzzed input: every step of every flow runs on its scene changed as a
// client update might change it (page_mutation.h), now and then with its desktop failing from
// some request on, and must still answer once in its protocol, act on no control that has a twin
// on the page, act on nothing after a failed check when the failure lasts, and leave the user's
// pasteboard and drafts as they were. A run whose earlier steps the change already stopped is
// counted, not checked. CORVANE_PAGE_FUZZ_RUNS sets the runs per step (a few by default),
// CORVANE_PAGE_FUZZ_SEED the first seed; a failure names its seed and change.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "tests/flows/fault_sweep.h"
#include "tests/flows/page_mutation.h"
#include "tests/support/case_names.h"

namespace {

using testsupport::FlowStep;
using testsupport::kTwinMark;
using testsupport::PageMutation;
using testsupport::SimDesk;
using testsupport::ToolAnswer;

int envNumber(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : otherwise;
}

// The text fields a user may have typed into, by key, with what they hold.
constexpr const char* kFieldRoles[] = {"AXTextArea", "AXTextField", "AXComboBox", "AXSearchField"};

void fieldKeys(const simdesk::NodeSpec& n, std::set<std::string>& out) {
  for (const char* role : kFieldRoles)
    if (n.role == role && !n.key.empty()) out.insert(n.key);
  for (const auto& c : n.children) fieldKeys(c, out);
}

// The texts they hold (a field whose value is no text, such as a check box made a text area, is
// left out).
std::map<std::string, std::string> drafts(SimDesk& sim, const std::set<std::string>& keys) {
  std::map<std::string, std::string> out;
  for (const auto& key : keys)
    if (auto value = sim.desk.attribute(key, "AXValue"))
      if (const auto* text = value->as<std::string>()) out[key] = *text;
  return out;
}

// The element a pointer event at `at` lands on, as the screen before it showed: the topmost
// window holding the point, and in it the last element (drawn above the earlier ones) whose
// frame holds it.
std::string hitKey(const simdesk::Screen& screen, platform::Point at) {
  auto holds = [&](const std::optional<simdesk::Rect>& r) {
    return r && at.x >= r->x && at.x < r->x + r->width && at.y >= r->y && at.y < r->y + r->height;
  };
  for (auto w = screen.windows.rbegin(); w != screen.windows.rend(); ++w) {
    if (w->elements.empty() || !holds(w->elements.front().frame)) continue;
    for (auto e = w->elements.rbegin(); e != w->elements.rend(); ++e)
      if (holds(e->frame)) return e->key;
  }
  return {};
}

enum class PageRun { Checked, Faulted, StoppedEarlier };

// One run of the step on its scene changed as the seed says; the mutation made is told back.
PageRun runOnPage(const FlowStep& flow, unsigned seed, PageMutation& mutation) {
  std::mt19937 random(seed ^ static_cast<unsigned>(std::hash<std::string>{}(flow.name)));
  std::set<std::string> fields;
  const testsupport::SceneEdit edit = [&](simdesk::Scene& scene) {
    mutation = testsupport::mutatePage(scene, random);
    for (const auto& a : scene.apps)
      for (const auto& w : a.windows) fieldKeys(w, fields);
  };
  SimDesk sim;
  {  // the flow's earlier steps may fail on the changed page: that run is not this step's
    ::testing::TestPartResultArray earlier;
    ::testing::ScopedFakeTestPartResultReporter quiet(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &earlier);
    flow.setUp(sim, edit);
    if (earlier.size() > 0) return PageRun::StoppedEarlier;
  }
  SCOPED_TRACE(flow.name + ", seed " + std::to_string(seed) + ": " +
               testsupport::kindName(mutation.kind) + " " + mutation.key + ", " + mutation.what);

  // One run in three also meets a desktop that fails from some request on.
  std::optional<simdesk::RequestFault> fault;
  if (random() % 3 == 0)
    fault = simdesk::RequestFault{static_cast<int>(1 + random() % 400), true,
                                  platform::kAXErrorCannotComplete};
  const auto pasteboardBefore = sim.desk.pasteboard();
  const auto draftsBefore = drafts(sim, fields);
  const std::set<std::string> twins(mutation.twins.begin(), mutation.twins.end());
  // What the step acted on while the node's twin was on the screen too, by node key: actions,
  // value writes and the elements its clicks landed on. A twin still hidden is no match.
  std::vector<std::string> acted;
  auto onScreen = [](const simdesk::Screen& screen, const std::string& key) {
    for (const auto& w : screen.windows)
      for (const auto& e : w.elements)
        if (e.key == key) return true;
    return false;
  };
  sim.desk.watch([&](const simdesk::LogEntry& e, const simdesk::Screen* before) {
    if (e.tool != flow.tool || !before) return;
    std::string key = e.key;
    platform::Point at;
    if (e.op == "postMouse" && e.name.starts_with("1 ") &&
        std::sscanf(e.name.c_str() + 2, "%lf,%lf", &at.x, &at.y) == 2)
      key = hitKey(*before, at);
    else if (e.op != "performAction" && e.op != "setAttribute")
      return;
    if (!twins.count(key)) return;
    const size_t mark = key.find(kTwinMark);
    const std::string other = mark == std::string::npos ? key + kTwinMark : key.substr(0, mark);
    if (onScreen(*before, other)) acted.push_back(key);
  });
  testsupport::startLate(sim.desk, mutation);
  simdesk::FaultingPlatform faulting(sim.tool(flow.tool), fault);
  const ToolAnswer answer = flow.run(sim, faulting);
  sim.desk.watch({});

  testsupport::expectSoundRun(flow, sim, faulting, fault.has_value(), pasteboardBefore, answer);
  auto firstMatch = [&](const std::string& keyOrRole) {
    return std::find(flow.firstMatches.begin(), flow.firstMatches.end(), keyOrRole) !=
           flow.firstMatches.end();
  };
  for (const auto& key : acted) {
    if (!firstMatch(key.substr(0, key.find(kTwinMark))) && !firstMatch(mutation.role)) {
      ADD_FAILURE() << "acted on " << key << " while its twin was on the screen";
    }
  }
  const auto draftsAfter = drafts(sim, fields);
  if (!flow.mayChangeDrafts || !flow.mayChangeDrafts(answer)) {
    for (const auto& [key, value] : draftsBefore) {
      auto now = draftsAfter.find(key);
      if (now != draftsAfter.end()) {
        EXPECT_EQ(now->second, value) << "the text in " << key << " was changed";
      }
    }
  }
  return fault ? PageRun::Faulted : PageRun::Checked;
}

class PageFuzz : public ::testing::TestWithParam<const FlowStep*> {};

TEST_P(PageFuzz, WhateverThePageTheStepAnswersOnceAndLosesNothing) {
  const FlowStep& flow = *GetParam();
  const int runs = envNumber("CORVANE_PAGE_FUZZ_RUNS", 6);
  const unsigned first = static_cast<unsigned>(envNumber("CORVANE_PAGE_FUZZ_SEED", 1));
  int checked = 0, faulted = 0, earlier = 0;
  std::map<std::string, int> kinds;
  for (int i = 0; i < runs; ++i) {
    PageMutation mutation;
    const PageRun run = runOnPage(flow, first + static_cast<unsigned>(i), mutation);
    if (run == PageRun::StoppedEarlier) {
      ++earlier;
      continue;
    }
    ++checked;
    faulted += run == PageRun::Faulted;
    ++kinds[testsupport::kindName(mutation.kind)];
    if (::testing::Test::HasFailure() && !std::getenv("CORVANE_PAGE_FUZZ_ALL")) break;
  }
  std::cout << "page fuzz: " << flow.name << ": " << checked << " runs checked (" << faulted
            << " with a failing desktop), " << earlier << " stopped in an earlier step;";
  for (const auto& [kind, n] : kinds) std::cout << " " << kind << " " << n;
  std::cout << "\n";
}

// A run the fuzzer found something in: the flow step and the seed.
struct Found {
  const char* flow;
  unsigned seed;
};

// Runs each found step again on its seed and hands over how the run went.
void runAgain(const std::vector<Found>& found,
              const std::function<void(const Found&, PageRun, const PageMutation&)>& expect) {
  const auto steps = testsupport::flowSteps();
  for (const auto& f : found) {
    auto step = std::find_if(steps.begin(), steps.end(),
                             [&](const FlowStep& s) { return s.name == f.flow; });
    ASSERT_NE(step, steps.end()) << f.flow;
    PageMutation mutation;
    const PageRun run = runOnPage(*step, f.seed, mutation);
    expect(f, run, mutation);
  }
}

// What the fuzzer found, each run again (a seed names a run on the scenes as they are now): twins
// of controls that the tools' own rules take as the first match (the flows' firstMatches).
TEST(PageFuzzFindings, TwinsOfControlsTakenAsTheFirstMatch) {
  runAgain(
      {
          {"WorkBuddy create", 8},              // the new task control in a duplicated sidebar
          {"WorkBuddy create", 74},             // the project picker
          {"WorkBuddy create", 152},            // the send button, its copy first
          {"WorkBuddy group prepare", 51},      // the link-folder button, its copy first
          {"WorkBuddy group prepare", 117},     // the sidebar-expand button in a duplicated shell
          {"TRAE prepareProject", 48},          // the new-local-project entry
          {"TRAE prepareProject", 89},          // the sidebar show button in a duplicated web area
          {"TRAE prepareProject", 186},         // the form's add-folder button
          {"TRAE finishProject", 460},          // the form's create button, its copy first
          {"TRAE create", 259},                 // the project row in a duplicated sidebar
          {"Qwen create", 80},                  // the product switch in a duplicated top bar
          {"Qwen create", 88},                  // the new task control
          {"Qwen local project prepare", 395},  // the mode switch to Qwen Go, its copy first
          {"Qwen local project prepare", 547},  // the local-mode check box, its copy first
          {"Qwen local project prepare", 575},  // the new-project button
          {"WorkBuddy group finish", 521},      // the group selector, its copy first
          {"TRAE prepareProject", 700},         // the form's name field in a duplicated row
          {"Qwen create", 733},                 // the send button
          {"TRAE open", 665},                   // load-more, in a duplicated web area
          {"TRAE verify", 935},                 // a session row, in a duplicated web area
          {"TRAE verify", 850},                 // the project group, each same-name one looked at
          {"TRAE prepareProject", 982},         // the new-project button, its copy first
          {"WorkBuddy group prepare", 946},     // the group menu's create item
          {"WorkBuddy group finish", 954},      // the form's save button
      },
      [](const Found& f, PageRun run, const PageMutation& mutation) {
        EXPECT_NE(run, PageRun::StoppedEarlier) << f.flow << " " << f.seed;
        EXPECT_EQ(mutation.kind, PageMutation::Kind::Duplicate) << f.flow << " " << f.seed;
      });
}

INSTANTIATE_TEST_SUITE_P(Flows, PageFuzz, ::testing::ValuesIn(testsupport::flowStepCases()),
                         testsupport::NamedBy<&FlowStep::name>());

}  // namespace
