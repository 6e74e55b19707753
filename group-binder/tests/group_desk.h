// The WorkBuddy group scene on an in-process desktop, and group-binder run against it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "group-binder/binder.h"
#include "tests/support/scene.h"

namespace grouptest {

inline constexpr const char* kTool = "group-binder";
using Keys = std::vector<std::string>;

struct Result {
  int status = -1;
  std::string out, err;
};

class GroupDesk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok()) << sim.error();
    std::filesystem::create_directories(folder);
  }

  Result run(const std::vector<std::string>& args) {
    std::istringstream in;
    std::ostringstream out, err;
    Result r;
    r.status = binder::run(sim.tool(kTool), args, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  Result prepare(const std::string& name = "corvane-site") {
    return run({"prepare", sim.bundle("WorkBuddy.app"), folder, name});
  }
  Result finish(const std::string& name = "corvane-site", std::string root = {}) {
    return run({"finish", sim.bundle("WorkBuddy.app"), root.empty() ? folder : root, name});
  }
  // The folder chosen in the open panel, as WorkBuddy shows it in the form.
  void chooseFolder(const std::string& shown) {
    sim.desk.closeWindow("openPanel");
    sim.desk.set("wb-group-folder", "AXValue", shown);
    sim.desk.show("wb-group-folder");
  }
  platform::Pid wbPid() const { return sim.pid("workbuddy"); }
  Keys pressed() const { return sim.desk.log().pressed(); }
  // Key events posted by any tool, as the log shows them.
  std::vector<std::string> keys() const { return sim.desk.log().events(); }

  static void expectDone(const Result& r, const std::string& out) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, "");
  }
  static void expectFailed(const Result& r, const std::string& message) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message + "\n");
  }

  testsupport::SimDesk sim{"workbuddy-group.json"};
  const std::string folder = sim.root / "Projects/corvane-site";
};

}  // namespace grouptest
