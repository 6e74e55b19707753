// Every step of every flow the tools have, run in-process on a fresh desktop: the fault sweep
// runs each with its requests failed one by one, the flow benchmark on pages of growing size.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "simdesk/request_faults.h"
#include "simdesk/scene.h"
#include "tests/support/in_process.h"
#include "tests/support/scene.h"

namespace testsupport {

// What one run of a tool answered.
struct ToolAnswer : RunOutcome {
  // A step of several calls of the host (a plug-in's prepare, then its commit): where each call
  // after the first began, as positions in the desktop's log.
  std::vector<size_t> laterCalls = {};
};

// A change made to a step's scene before it is loaded (the benchmark's page noise).
using SceneEdit = std::function<void(simdesk::Scene&)>;

struct FlowStep {
  std::string name;
  std::string tool;  // the tool's name on the desktop
  // Loads the scene (edited first when `edit` is set) and brings the desktop to the step: the
  // flow's earlier steps run here, on the tools' own platforms.
  std::function<void(SimDesk& sim, const SceneEdit& edit)> setUp;
  // Runs the step on `platform` (the step's tool's platform on `sim`, or a layer over it).
  std::function<ToolAnswer(SimDesk& sim, platform::Platform& platform)> run;
  std::set<int> failureStatuses;  // the statuses the tool's protocol gives a failure
  // The flow's own checks after a run (a draft or a pre-filled field unchanged, ...).
  std::function<void(SimDesk&, const ToolAnswer&)> check;
  // Requests whose failure the tool's own rule lets it act after, by call or by call and name
  // (copyAttributes: a snapshot takes an element whose read fails as missing).
  std::vector<simdesk::RequestPattern> actsAfterFailed;
  // Controls (by scene key) that the tool's own rule finds as the first of their matches, so that
  // a twin of one on the page does not keep the tool from acting on it; a role names containers
  // of which the tool's rule takes one whole (acts inside a twin of one are its own).
  std::vector<std::string> firstMatches = {};
  // Whether the run's answer lets it have changed a text the user may have typed (none: never).
  std::function<bool(const ToolAnswer&)> mayChangeDrafts = nullptr;
};

std::vector<FlowStep> flowSteps();
// The values of a suite of cases over every step: each its step in one list made once in the
// process, so that a program registering its cases (in every process ctest starts) copies none.
std::vector<const FlowStep*> flowStepCases();

// Loads a scene of scenes/ into `sim`, edited first when `edit` is set.
void loadScene(SimDesk& sim, const std::string& file, const SceneEdit& edit);

}  // namespace testsupport
