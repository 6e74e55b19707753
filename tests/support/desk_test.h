// The fixture of the in-process tests: one simulated desktop per test, with its own temporary
// root that the scene's bundles are written under. Each tool's tests add their own helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "simdesk/desktop.h"
#include "tests/support/scene.h"

namespace testsupport {

class DeskTest : public ::testing::Test {
 protected:
  // Loads the scene (the test fails on the loader's message) with bundles under bundleRoot.
  void load(const simdesk::Scene& scene) {
    if (auto error = desk.load(scene, bundleRoot)) FAIL() << *error;
  }
  // The scene of a file under scenes/, changed by `edit` first when given.
  void loadScene(const std::string& name, const SceneEdit& edit = {}) {
    std::string error;
    auto scene = readScene(name, edit, error);
    if (!scene) FAIL() << error;
    load(*scene);
  }
  // 0 when the application is not running.
  platform::Pid pid(const std::string& appKey) const { return desk.pidOf(appKey).value_or(0); }
  std::string bundlePath(const std::string& relative) const { return bundleRoot + "/" + relative; }

  TempDir root;
  std::string bundleRoot = root.path();
  simdesk::Desktop desk;
};

}  // namespace testsupport
