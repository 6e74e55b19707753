// The fixture of the in-process tests: one simulated desktop per test, with its own temporary
// root that the scene's bundles are written under. Each tool's tests add their own helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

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

  // Input as the log's events show it.
  using Events = std::vector<std::string>;
  // A click on the node: mouse down and up at its centre.
  Events clickOn(const std::string& key) {
    auto position = desk.attribute(key, "AXPosition");
    auto size = desk.attribute(key, "AXSize");
    const auto* at = position ? position->as<platform::Point>() : nullptr;
    const auto* s = size ? size->as<platform::Size>() : nullptr;
    EXPECT_TRUE(at && s) << "no frame " << key;
    if (!at || !s) return {"no frame " + key};
    char xy[64];
    std::snprintf(xy, sizeof xy, "%g,%g", at->x + s->width / 2, at->y + s->height / 2);
    return {std::string("mouse 1 ") + xy, std::string("mouse 2 ") + xy};
  }
  // A key stroke posted to a process: down and up with these flags.
  static Events stroke(int code, const std::string& flags, platform::Pid to) {
    std::string tail = " flags=" + flags + " to=" + std::to_string(to);
    return {"key " + std::to_string(code) + " down" + tail,
            "key " + std::to_string(code) + " up" + tail};
  }
  static Events join(std::initializer_list<Events> parts) {
    Events out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  }

  TempDir root;
  std::string bundleRoot = root.path();
  simdesk::Desktop desk;
};

}  // namespace testsupport
