// A small desktop for the kit's tests: one client whose window holds the content a test gives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/desk_test.h"

namespace platform::testing {

class KitTest : public testsupport::DeskTest {
 protected:
  // WorkBuddy ("wb", front) with window "win" holding `content`, and Notes ("notes") behind.
  void loadWindow(std::vector<simdesk::NodeSpec> content) {
    simdesk::Scene s;
    s.add(simdesk::app("wb", "com.tencent.workbuddy.mac", "Apps/WorkBuddy.app")
              .win(simdesk::window("WorkBuddy", "win")
                       .frame(0, 0, 800, 600)
                       .kids(std::move(content))));
    s.add(testsupport::bystander());
    load(s);
  }
  Platform& tool() { return desk.platformFor("kit"); }
  Element el(const std::string& key) {
    Element e = desk.handle(tool(), key);
    EXPECT_TRUE(e.valid()) << "no node " << key;
    return e;
  }
  simdesk::Log log() const { return desk.log(); }
};

}  // namespace platform::testing
