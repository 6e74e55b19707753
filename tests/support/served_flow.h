// A binding flow as the host runs it: each tool a process of its own against one served scene,
// with the folder the flow binds made on disk under the desktop's root.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/answers.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace testsupport {

class ServedFlow : public ::testing::Test {
 protected:
  ServedFlow(const std::string& sceneFile, const std::string& bundle)
      : sim(sceneFile), folder(sim.root / "Projects/corvane-site"), bundle_(bundle) {}

  void SetUp() override {
    ASSERT_TRUE(sim.ok()) << sim.error();
    std::filesystem::create_directories(folder);
    served = std::make_unique<ServedDesktop>(sim.desk);
    ASSERT_TRUE(served->ok()) << served->error();
  }

  // The client's bundle, as the tools are given it.
  std::string bundle() const { return sim.bundle(bundle_); }
  // panel-pilot choosing the folder in the client's open panel, in adapter mode.
  ProcessResult pilot() { return served->run("panel-pilot", {bundle(), folder, "adapter"}); }

  SimDesk sim;
  const std::string folder;
  std::unique_ptr<ServedDesktop> served;

 private:
  std::string bundle_;
};

}  // namespace testsupport
