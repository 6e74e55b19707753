// A simulated desktop per test, with the client record and element handles tests need.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "courier/client.h"
#include "courier/step.h"
#include "simdesk/desktop.h"

namespace courier {

// The node of the scene (windows and templates) with this key, or null.
inline simdesk::NodeSpec* findSpec(std::vector<simdesk::NodeSpec>& list, const std::string& key) {
  for (auto& spec : list) {
    if (spec.key == key) return &spec;
    if (auto* inside = findSpec(spec.children, key)) return inside;
  }
  return nullptr;
}
inline simdesk::NodeSpec* findSpec(simdesk::Scene& scene, const std::string& key) {
  for (auto& app : scene.apps)
    if (auto* found = findSpec(app.windows, key)) return found;
  for (auto& [name, nodes] : scene.templates)
    if (auto* found = findSpec(nodes, key)) return found;
  return nullptr;
}

using Change = std::function<void(simdesk::Scene&)>;

// A change of one node of the scene, found by its key.
inline Change changing(const std::string& key, std::function<void(simdesk::NodeSpec&)> edit) {
  return [key, edit](simdesk::Scene& scene) {
    simdesk::NodeSpec* spec = findSpec(scene, key);
    ASSERT_NE(spec, nullptr) << key;
    edit(*spec);
  };
}

class DeskTest : public ::testing::Test {
 protected:
  DeskTest() {
    char pattern[] = "/tmp/courier-test-XXXXXX";
    bundleRoot = mkdtemp(pattern);
  }
  ~DeskTest() override { std::filesystem::remove_all(bundleRoot); }

  platform::Platform& p() { return desk.platformFor("agent-courier"); }

  void load(const simdesk::Scene& scene) {
    if (auto error = desk.load(scene, bundleRoot)) FAIL() << *error;
  }
  void loadScene(const std::string& name) {
    if (auto error = desk.loadFile(std::string(CORVANE_SCENES_DIR) + "/" + name, bundleRoot))
      FAIL() << *error;
  }
  // The scene of a file, changed before it is loaded.
  void loadScene(const std::string& name, const Change& change) {
    auto read = simdesk::readSceneFile(std::string(CORVANE_SCENES_DIR) + "/" + name);
    ASSERT_TRUE(read.ok()) << read.error;
    change(*read.scene);
    load(*read.scene);
  }

  platform::Pid pid(const std::string& appKey) { return desk.pidOf(appKey).value_or(0); }
  // The handle of the live node with this key.
  Element el(const std::string& key) {
    Element e = desk.handle(p(), key);
    EXPECT_TRUE(e.valid()) << "no node " << key;
    return e;
  }
  // The client record of a run attached to `appKey`.
  Client client(const std::string& appKey, const std::string& provider) {
    Request r;
    r.provider = provider;
    r.action = "verify";
    auto app = p().application(pid(appKey));
    EXPECT_TRUE(app) << "no app " << appKey;
    return Client{r, app.value_or(platform::RunningApp{}), p()};
  }
  // The keys of what the courier's clicks and hovers landed on (the element hit-testing found
  // at the point just before the event), in order.
  std::vector<std::string> clicked() { return pointed(platform::MouseType::LeftDown); }
  std::vector<std::string> hovered() { return pointed(platform::MouseType::Moved); }
  std::vector<std::string> pointed(platform::MouseType type) {
    std::vector<std::string> out;
    std::string lastHit;
    const std::string prefix = std::to_string(static_cast<int>(type)) + " ";
    const simdesk::Log log = desk.log();
    for (const auto& e : log.entries()) {
      if (e.tool != "agent-courier") continue;
      if (e.op == "elementAtPosition") lastHit = e.key;
      if (e.op == "postMouse" && e.name.starts_with(prefix)) out.push_back(lastHit);
    }
    return out;
  }
  std::string bundlePath(const std::string& relative) const { return bundleRoot + "/" + relative; }
  // Runs `body` and answers the message of the Step it ends with ("" when none).
  template <class Body>
  static std::string failure(Body&& body) {
    try {
      body();
    } catch (const Step& step) {
      return step.message;
    }
    return {};
  }

  simdesk::Desktop desk;
  std::string bundleRoot;
};

}  // namespace courier
