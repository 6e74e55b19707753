// A simulated desktop per test, with the client record and element handles tests need.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "courier/client.h"
#include "courier/step.h"
#include "simdesk/desktop.h"

namespace courier {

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
