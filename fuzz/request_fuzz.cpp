// agent-courier's request decoding, then the whole run twice: on a desktop that denies
// accessibility (status 2 and a message on standard error only), and on a simulated desktop
// serving the provider's client with the scene its action is for, where the run reaches the
// action, its answer and its message. "{bundles}" in the input stands for the folder the scene's
// bundles are in, so that a request can name the served client. Whatever the input, a run ends
// with exactly one answer: one JSON line on standard output and status 0, or a message on
// standard error alone and status 2 or 3.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "courier/courier.h"
#include "courier/request.h"
#include "courier/step.h"
#include "platform/sim/remote.h"
#include "simdesk/desktop.h"
#include "simdesk/open_panel.h"

#ifndef CORVANE_SCENES_DIR
#error "CORVANE_SCENES_DIR names the scenes folder"
#endif

namespace {

// The scene a request's provider and action are served with (an empty action: any other).
struct Served {
  const char* provider;
  const char* action;
  const char* scene;
};
constexpr Served kServed[] = {
    {"trae", "prepareProject", "trae-agent-project.json"},
    {"trae", "finishProject", "trae-agent-project.json"},
    {"trae", "create", "trae-new-task.json"},
    {"trae", "", "trae-agent-sidebar.json"},
    {"workbuddy", "create", "workbuddy-home.json"},
    {"workbuddy", "list", "workbuddy-projects.json"},
    {"workbuddy", "", "workbuddy-main.json"},
    {"qianwen", "create", "qwen-local.json"},
    {"qianwen", "", "qwen-projects.json"},
};

const simdesk::Scene* sceneFor(const courier::Request& r) {
  static std::map<std::string, simdesk::SceneResult> read;
  for (const auto& s : kServed) {
    if (r.provider != s.provider || (*s.action && r.action != s.action)) continue;
    auto [at, fresh] = read.try_emplace(s.scene);
    if (fresh) at->second = simdesk::readSceneFile(std::string(CORVANE_SCENES_DIR) + "/" + s.scene);
    return at->second.scene ? &*at->second.scene : nullptr;
  }
  return nullptr;
}

void expectOneAnswer(platform::Platform& desktop, const std::string& input, bool served) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = courier::run(desktop, in, out, err);
  const std::string o = out.str(), e = err.str();
  // One JSON line, or one message (which ends without a line break).
  const bool answered = !o.empty() && o.find('\n') == o.size() - 1 && e.empty();
  const bool failed = (status == 2 || status == 3) && o.empty() && !e.empty();
  if (!served && status != 2) std::abort();
  if (status == 0 ? !answered : !failed) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string bundles = [] {
    auto dir =
        std::filesystem::temp_directory_path() / ("request-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
  }();
  std::string input(reinterpret_cast<const char*>(data), size);
  for (size_t at; (at = input.find("{bundles}")) != std::string::npos;)
    input.replace(at, 9, bundles);

  platform::sim::RemotePlatform noDesktop("", "agent-courier");
  expectOneAnswer(noDesktop, input, false);

  std::optional<courier::Request> request;
  try {
    request = courier::decodeRequest(input);
  } catch (const courier::Step&) {
  }
  const simdesk::Scene* scene = request ? sceneFor(*request) : nullptr;
  if (!scene) return 0;
  simdesk::Desktop desk;
  simdesk::installOpenPanel(desk);
  if (desk.load(*scene, bundles)) return 0;
  expectOneAnswer(desk.platformFor("agent-courier"), input, true);
  return 0;
}
