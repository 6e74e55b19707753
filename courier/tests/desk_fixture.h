// The shared desktop fixture with what agent-courier's tests add: its platform, element handles
// and the client record of a run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "courier/client.h"
#include "courier/step.h"
#include "tests/support/desk_test.h"
#include "tests/support/in_process.h"

namespace courier {

// A change of the scene before it is loaded, and the edit of one node of it by key.
using Change = testsupport::SceneEdit;
using testsupport::changing;

// What one run of the courier answered: its exit status and what it wrote.
using Outcome = testsupport::RunOutcome;

// The message of a project whose name the client shows more than once, as the user reads it.
inline constexpr const char* kSameName = "客户端中有同名项目，无法确认这个窗口对应的文件夹。";

class DeskTest : public testsupport::DeskTest {
 protected:
  platform::Platform& p() { return desk.platformFor("agent-courier"); }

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
    for (const auto& e : testsupport::actionsBy(desk.log(), "agent-courier")) {
      if (e.op == "elementAtPosition") lastHit = e.key;
      if (e.op == "postMouse" && e.name.starts_with(prefix)) out.push_back(lastHit);
    }
    return out;
  }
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
};

}  // namespace courier
