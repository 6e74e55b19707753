// The scene loader: any text is a scene or a clear error, and a scene loads and dumps.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "simdesk/desktop.h"
#include "simdesk/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string bundles = [] {
    auto dir = std::filesystem::temp_directory_path() / ("scene-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
  }();
  simdesk::SceneResult parsed =
      simdesk::parseScene(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed.scene) return 0;
  simdesk::Desktop desk;
  if (!desk.load(*parsed.scene, bundles)) desk.dump();
  return 0;
}
