// The WorkBuddy group scene on an in-process desktop, and group-binder run against it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "group-binder/binder.h"
#include "group-binder/workbuddy.h"
#include "platform/client.h"
#include "simdesk/scene.h"
#include "tests/support/answers.h"
#include "tests/support/in_process.h"
#include "tests/support/scene.h"

namespace grouptest {

inline constexpr const char* kTool = "group-binder";
using testsupport::Keys;

using Result = testsupport::RunOutcome;

using testsupport::expectDone;
using testsupport::expectFailed;

// One desktop with the scene loaded and the project folder on disk.
class GroupScene {
 public:
  GroupScene() { std::filesystem::create_directories(folder); }

  Result run(const std::vector<std::string>& args) {
    return testsupport::runInProcess([&](auto& in, auto& out, auto& err) {
      return binder::run(sim.tool(kTool), args, in, out, err);
    });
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
  // The scene's new-task page, as pressing "新建任务" shows it, with the sidebar shown.
  void showNewTaskPage(bool entryActive) {
    sim.desk.hide("wb-expand-sidebar");
    sim.desk.show("wb-sidebar");
    sim.desk.hide("wb-task-view");
    sim.desk.show("wb-home");
    platform::Value::List classes{"new-task-btn"};
    if (entryActive) classes.push_back("active");
    sim.desk.set("wb-new-task", "AXDOMClassList", classes);
  }
  // WorkBuddy's new-group form as its create item opens it, in the page now.
  void openForm() { ASSERT_TRUE(sim.desk.append("wb-modal-host", formTemplate())); }
  static simdesk::NodeSpec formTemplate() {
    auto scene = simdesk::readSceneFile(testsupport::scenePath("workbuddy-group.json"));
    EXPECT_TRUE(scene.ok()) << scene.error;
    return scene.ok() ? scene.scene->templates.at("group-form").front() : simdesk::NodeSpec{};
  }
  // Makes the menu's create item open `form` instead of WorkBuddy's own.
  void createItemOpens(simdesk::NodeSpec form) {
    using namespace simdesk;
    sim.desk.remove("wb-menu-create");
    sim.desk.append(
        "wb-group-menu",
        node("AXMenuItem", "wb-menu-create")
            .title("新建分组")
            .on(Trigger::Press,
                {hide("wb-group-menu"), show("wb-group-menu-closed"),
                 call([form](Context& c) { c.desk.append("wb-modal-host", form); }).after(0.4)}));
  }
  // The form's node of this key, to change it before it is opened.
  static simdesk::NodeSpec* part(simdesk::NodeSpec& form, const std::string& key) {
    if (form.key == key) return &form;
    for (auto& child : form.children)
      if (auto* found = part(child, key)) return found;
    return nullptr;
  }
  // The record a run makes, for calling one operation alone.
  binder::WorkBuddy record() {
    platform::Platform& p = sim.tool(kTool);
    auto client = p.application(wbPid());
    return {p, *client, platform::attach(p, wbPid(), binder::kMessagingTimeout)};
  }
  platform::Value value(const std::string& key, const std::string& attribute = "AXValue") {
    return sim.desk.attribute(key, attribute).value_or(platform::Value());
  }
  Keys pressed() const { return sim.desk.log().pressed(); }
  // Key events posted by any tool, as the log shows them.
  std::vector<std::string> keys() const { return sim.desk.log().events(); }

  testsupport::SimDesk sim{"workbuddy-group.json"};
  const std::string folder = sim.root / "Projects/corvane-site";
};

class GroupDesk : public ::testing::Test, public GroupScene {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.ok()) << sim.error(); }
};

}  // namespace grouptest
