// The Codex desktop the addon's work is tested on: scenes/codex-main.json (Codex with its
// sidebar, project menus, edit and confirmation dialogs; the host Corvane frontmost; ChatGPT and
// an installed second copy of Codex as bystanders), and the addon's calls run in-process the way
// a worker thread runs them, with the host's main thread played by a thread of its own.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "pruner/call.h"
#include "pruner/pruner.h"
#include "pruner/sessions.h"
#include "tests/support/scene.h"

namespace pruner::testing {

inline constexpr const char* kAlphaRoot = "/Users/mei/Projects/alpha";
inline constexpr const char* kQwRoot = "/Users/mei/项目/千问实验";
inline constexpr const char* kFocusLost = "操作期间 Codex 窗口失去焦点。请保持该窗口可见后重试。";
inline constexpr const char* kQuietFocus = "桌面焦点已变化，已停止后台侧栏操作。";
inline constexpr const char* kExpired = "Codex 的原项目确认已过期。";

// The node with this scene key anywhere in a scene's JSON (the test fails without one).
nlohmann::json& sceneNode(nlohmann::json& scene, const std::string& key);
// Every element the node's reactions show appears `seconds` late, as when Codex is slow to open
// a menu or a dialog.
void showLate(nlohmann::json& node, double seconds);

class CodexDesk : public ::testing::Test {
 protected:
  // The scene is loaded before each test unless the fixture leaves it to the test, which then
  // calls load with its change of the scene's JSON.
  virtual bool loadsInTest() const { return false; }
  void SetUp() override {
    if (!loadsInTest()) load();
  }
  // The hook "userPointer" (args x, y) moves the pointer as the user would.
  void load(const std::function<void(nlohmann::json&)>& change = {});

  platform::Platform& desk() { return sim.tool("sidebar-pruner"); }
  platform::Pid pid(const std::string& app) const { return sim.pid(app); }

  // One call as the addon makes it; its outcome is in the answer.
  Call call(Operation operation, const std::string& name = "alpha",
            const std::string& root = kAlphaRoot, const std::string& projectId = "42") {
    return callOn(desk(), operation, name, root, projectId);
  }
  // The same on a layer over the desktop (one that plays what the simulated desktop does not).
  Call callOn(platform::Platform& platform, Operation operation, const std::string& name = "alpha",
              const std::string& root = kAlphaRoot, const std::string& projectId = "42") {
    Call c;
    c.operation = operation;
    c.name = name;
    c.root = root;
    c.projectId = projectId;
    Pruner context{platform, host(), sessions};
    execute(context, c);
    return c;
  }
  Call withToken(Operation operation, const std::string& token) {
    Call c;
    c.operation = operation;
    c.token = token;
    Pruner context{desk(), host(), sessions};
    execute(context, c);
    return c;
  }

  // The host's main thread: each step runs on a thread of its own while the caller waits.
  Host host() {
    return Host{[this](const std::function<bool()>& step) {
      ++mainThreadSteps;
      return std::async(std::launch::async, step).get();
    }};
  }

  bool shown(const std::string& key) const { return sim.desk.shown(key); }
  int64_t presses(const std::string& key) const { return sim.desk.log().presses(key); }

  testsupport::SimDesk sim;
  QuietSessions sessions;  // destroyed before the desktop, which then fires nothing
  int mainThreadSteps = 0;
};

// A remove of alpha on a desktop of its own, loaded from the scene and then changed.
struct FreshRemove {
  explicit FreshRemove(const std::function<void(simdesk::Desktop&)>& change);
  testsupport::SimDesk sim;
  Call call;
};

// For tests that change the scene before loading it.
class CodexVariant : public CodexDesk {
 protected:
  bool loadsInTest() const override { return true; }
};

}  // namespace pruner::testing
