// A small desktop for the kit's tests: one client whose window holds the content a test gives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simdesk/desktop.h"
#include "tests/support/scene.h"

namespace platform::testing {

class KitTest : public ::testing::Test {
 protected:
  // WorkBuddy ("wb", front) with window "win" holding `content`, and Notes ("notes") behind.
  void loadWindow(std::vector<simdesk::NodeSpec> content) {
    simdesk::Scene s;
    s.add(simdesk::app("wb", "com.tencent.workbuddy.mac", "Apps/WorkBuddy.app")
              .win(simdesk::window("WorkBuddy", "win")
                       .frame(0, 0, 800, 600)
                       .kids(std::move(content))));
    s.add(simdesk::app("notes", "com.apple.Notes", "Apps/Notes.app")
              .win(simdesk::window("Notes", "notes-win").frame(0, 0, 400, 300)));
    load(s);
  }
  void load(const simdesk::Scene& scene) {
    desk = std::make_unique<testsupport::SimDesk>(scene);
    ASSERT_TRUE(desk->ok()) << desk->error();
  }
  Platform& tool() { return desk->tool("kit"); }
  Element el(const std::string& key) {
    Element e = desk->element("kit", key);
    EXPECT_TRUE(e.valid()) << "no node " << key;
    return e;
  }
  const simdesk::Log log() { return desk->desk.log(); }

  std::unique_ptr<testsupport::SimDesk> desk;
};

}  // namespace platform::testing
