#include "tests/support/scene.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string scenePath(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return std::string(CORVANE_SCENES_DIR) + "/" + name;
}

SimDesk::SimDesk(const std::string& sceneFile) {
  if (auto err = desk.loadFile(scenePath(sceneFile), root.path())) error_ = *err;
}

SimDesk::SimDesk(const simdesk::Scene& scene) {
  if (auto err = desk.load(scene, root.path())) error_ = *err;
}

SimDesk::SimDesk() = default;

platform::Element SimDesk::element(const std::string& tool, const simdesk::Target& node) {
  return desk.handle(desk.platformFor(tool), node);
}

platform::Pid SimDesk::pid(const std::string& appKey) const {
  return desk.pidOf(appKey).value_or(0);
}

}  // namespace testsupport
