// The served desktop's side of the wire: any frame body, as a tool's request or an operator's,
// is decoded and answered (or refused) without reading past it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sim/wire.h"
#include "simdesk/desktop.h"
#include "simdesk/server/desktop_backend.h"
#include "simdesk/server/dispatch.h"

#ifndef CORVANE_SCENES_DIR
#error "CORVANE_SCENES_DIR names the scenes folder"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string bundles = [] {
    auto dir = std::filesystem::temp_directory_path() / ("wire-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
  }();
  static const simdesk::SceneResult scene =
      simdesk::readSceneFile(std::string(CORVANE_SCENES_DIR) + "/sim-basic.json");
  // A fresh desktop every few inputs: making one per input would cost most of the time, and one
  // for the whole run would soon be a desktop whose apps have all quit.
  static std::unique_ptr<simdesk::Desktop> desk;
  static std::unique_ptr<simdesk::server::DesktopBackend> backend;
  static int uses = 0;
  if (size < 1 || !scene.scene) return 0;
  if (!desk || ++uses % 32 == 0) {
    backend.reset();
    desk = std::make_unique<simdesk::Desktop>();
    if (desk->load(*scene.scene, bundles)) return 0;
    backend = std::make_unique<simdesk::server::DesktopBackend>(*desk);
  }
  desk->clearLog();
  std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto op = static_cast<platform::sim::Op>(data[0]);
  platform::Platform& tool = backend->platformFor("fuzz");
  platform::sim::Reader in(body, &tool);
  if (!simdesk::server::answerPlatformRequest(tool, op, in)) {
    platform::sim::Reader again(body, &tool);
    backend->control(op, again);
  }
  return 0;
}
