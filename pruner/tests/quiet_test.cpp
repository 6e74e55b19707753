// Quiet removal: prepared with Codex in the background and the user's focus untouched, committed
// with one press, cancelled, or expired after 30 s of the desktop's clock; each session is used
// at most once, also when many calls race for it.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "codex_desk.h"

namespace pruner::testing {
namespace {

using nlohmann::json;

class Quiet : public CodexDesk {
 protected:
  std::string prepare(const std::string& name = "alpha", const std::string& root = kAlphaRoot,
                      const std::string& id = "42") {
    Call c = call(Operation::PrepareQuiet, name, root, id);
    EXPECT_EQ(c.error, "");
    return c.token;
  }
  Call commit(const std::string& token) { return withToken(Operation::CommitQuiet, token); }
  Call cancel(const std::string& token) { return withToken(Operation::CancelQuiet, token); }
};
class QuietVariant : public Quiet {
 protected:
  bool loadsInTest() const override { return true; }
};

TEST_F(Quiet, PrepareThenCommitPressesOnceInTheBackground) {
  std::string token = prepare();
  EXPECT_TRUE(std::regex_match(
      token, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << token;
  EXPECT_TRUE(shown("cx-confirm-alpha"));
  EXPECT_FALSE(shown("cx-menu-alpha"));
  EXPECT_EQ(sessions.size(), 1u);
  int64_t prepared = sim.desk.log().requests();

  Call c = commit(token);
  EXPECT_EQ(c.error, "");
  EXPECT_TRUE(c.resultUnknown);
  EXPECT_EQ(presses("cx-confirm-alpha-remove"), 1);
  EXPECT_FALSE(sim.desk.find("cx-li-alpha"));
  // The user's focus never moved and Codex was never brought forward or hovered.
  auto log = sim.desk.log();
  EXPECT_EQ(sim.desk.frontmost(), pid("corvane"));
  for (const char* op : {"activate", "activateFrom", "yieldActivation", "postMouse", "postKey"})
    EXPECT_EQ(log.count(op), 0) << op;
  EXPECT_EQ(log.count("performAction", "cx-row-alpha", "AXShowMenu"), 1);
  EXPECT_EQ(log.pressed(),
            (std::vector<std::string>{"cx-menu-alpha-remove", "cx-confirm-alpha-remove"}));
  std::cout << "prepare: " << prepared << " requests, commit: " << log.requests() - prepared
            << " requests\n";

  Call again = commit(token);
  EXPECT_EQ(again.error, kExpired);
  EXPECT_STREQ(rejectionCode(again), kNotSubmitted);
  EXPECT_EQ(presses("cx-confirm-alpha-remove"), 1);
}

TEST_F(Quiet, PrepareWhileCodexIsActiveIsRefusedAtOnce) {
  sim.desk.userActivate(pid("codex"));
  Call c = call(Operation::PrepareQuiet);
  EXPECT_EQ(c.error, kQuietFocus);
  EXPECT_EQ(c.token, "");
  EXPECT_EQ(sim.desk.log().count("performAction"), 0);
  EXPECT_EQ(sim.desk.log().count("copyAttributes"), 0);
  EXPECT_EQ(sessions.size(), 0u);
}

TEST_F(Quiet, CommitAfterTheUserSwitchedAppsIsRefused) {
  std::string token = prepare();
  sim.desk.userActivate(pid("chatgpt"));
  EXPECT_EQ(commit(token).error, kQuietFocus);
  EXPECT_EQ(presses("cx-confirm-alpha-remove"), 0);
  EXPECT_EQ(commit(token).error, kExpired);  // a refused commit used the session up
}

TEST_F(Quiet, TheSessionExpiresAfterThirtySecondsAndIsCancelledOnce) {
  std::string token = prepare();
  sim.desk.advance(29.9);
  EXPECT_TRUE(shown("cx-confirm-alpha"));
  EXPECT_EQ(sessions.size(), 1u);
  sim.desk.advance(1.1);  // 31 s after prepare
  EXPECT_FALSE(shown("cx-confirm-alpha"));
  EXPECT_EQ(presses("cx-confirm-alpha-cancel"), 1);
  EXPECT_EQ(sessions.size(), 0u);
  Call late = commit(token);
  EXPECT_EQ(late.error, kExpired);
  EXPECT_EQ(presses("cx-confirm-alpha-remove"), 0);
  sim.desk.advance(60);
  EXPECT_EQ(presses("cx-confirm-alpha-cancel"), 1);
  EXPECT_TRUE(shown("cx-li-alpha"));
}

TEST_F(Quiet, CancelClosesTheConfirmationAndUnknownTokensTouchNothing) {
  std::string token = prepare();
  EXPECT_EQ(cancel(token).error, "");
  EXPECT_EQ(presses("cx-confirm-alpha-cancel"), 1);
  EXPECT_FALSE(shown("cx-confirm-alpha"));
  EXPECT_TRUE(shown("cx-li-alpha"));

  sim.desk.clearLog();
  EXPECT_EQ(cancel(token).error, "");
  EXPECT_EQ(cancel("6F9619FF-8B86-4D11-B42D-00C04FC964FF").error, "");
  auto log = sim.desk.log();
  EXPECT_EQ(log.count("copyAttribute") + log.count("copyAttributes"), 0);
  EXPECT_EQ(log.count("performAction"), 0);
  // Its expiry later finds nothing to cancel.
  sim.desk.advance(31);
  EXPECT_EQ(sim.desk.log().count("performAction"), 0);
}

TEST_F(Quiet, CodexRestartedBetweenPrepareAndCommit) {
  std::string token = prepare();
  ASSERT_TRUE(sim.desk.restart(pid("codex")));
  Call c = commit(token);
  EXPECT_EQ(c.error, "Codex 的原进程已退出。");
  EXPECT_STREQ(rejectionCode(c), kNotSubmitted);
  EXPECT_EQ(presses("cx-confirm-alpha-remove"), 0);
}

TEST_F(Quiet, ADialogClosedByTheUserIsNotCommitted) {
  std::string token = prepare();
  sim.desk.hide("cx-confirm-alpha");  // the user cancelled it in Codex
  Call c = commit(token);
  EXPECT_EQ(c.error, "Codex 原先的项目确认框已变化。");
  EXPECT_FALSE(c.resultUnknown);
  EXPECT_EQ(sim.desk.log().count("performAction", "cx-confirm-alpha-remove"), 0);
}

TEST_F(Quiet, TheRowsHelpTextIsCheckedOnlyWhenItIsAPath) {
  sim.desk.set("cx-row-alpha", "AXHelp", "Local project");
  std::string token = prepare();
  EXPECT_EQ(cancel(token).error, "");
  sim.desk.set("cx-row-alpha", "AXHelp", "~/Archive/alpha");
  Call c = call(Operation::PrepareQuiet);
  EXPECT_EQ(c.error, "项目行显示的目录与目标项目不一致。");
  EXPECT_FALSE(shown("cx-menu-alpha"));
}

TEST_F(QuietVariant, ARowWithoutShowMenuCannotBeUsed) {
  load([](json& scene) {
    json& row = sceneNode(scene, "cx-row-alpha");
    row["actions"] = {"AXPress"};
    row["on"].erase(row["on"].end() - 1);  // its showMenu reaction, which would offer the action
  });
  EXPECT_EQ(call(Operation::PrepareQuiet).error, "此项目行不能在后台显示操作菜单。");
  EXPECT_EQ(sim.desk.log().count("performAction"), 0);
}

TEST_F(QuietVariant, AMenuWithoutTheRemoveItemIsClosedAgain) {
  load([](json& scene) {
    auto& items = sceneNode(scene, "cx-menu-alpha")["children"];
    items.erase(items.begin() + 3);  // "Remove project"
  });
  double start = sim.desk.now();
  EXPECT_EQ(call(Operation::PrepareQuiet).error, "Codex 未显示可核对的项目移除菜单。");
  EXPECT_NEAR(sim.desk.now() - start, 25 * 0.12, 1e-9);  // 3 s of polling
  EXPECT_EQ(sim.desk.log().count("performAction", "cx-menu-alpha", "AXCancel"), 1);
  EXPECT_FALSE(shown("cx-menu-alpha"));
  EXPECT_EQ(sessions.size(), 0u);
}

TEST_F(QuietVariant, NoConfirmationWithinFourSeconds) {
  load([](json& scene) {
    auto& effects = sceneNode(scene, "cx-menu-alpha-remove")["on"][0]["do"];
    effects.erase(effects.end() - 1);  // the confirmation never shows
  });
  EXPECT_EQ(call(Operation::PrepareQuiet).error, "Codex 未显示本地项目移除确认框。");
  EXPECT_FALSE(shown("cx-menu-alpha"));
  EXPECT_EQ(sessions.size(), 0u);
}

TEST_F(QuietVariant, AMenuAndAConfirmationThatOpenLateAreWaitedFor) {
  load([](json& scene) {
    showLate(sceneNode(scene, "cx-row-alpha"), 0.5);  // the row's menu
    showLate(sceneNode(scene, "cx-menu-alpha-remove"), 0.5);
  });
  std::string token = prepare();
  EXPECT_EQ(commit(token).error, "");
  EXPECT_EQ(presses("cx-confirm-alpha-remove"), 1);
}

// Many calls race for one session: exactly one of them takes it and presses once.
TEST_F(Quiet, ConcurrentCallsUseASessionOnce) {
  std::string token = prepare();
  std::atomic<int> committed{0}, expired{0}, cancelled{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 12; ++i)
    callers.emplace_back([&, i] {
      Call c;
      c.operation = i % 3 == 0 ? Operation::CancelQuiet : Operation::CommitQuiet;
      c.token = token;
      Pruner context{desk(), Host{}, sessions};
      execute(context, c);
      if (c.operation == Operation::CancelQuiet)
        cancelled += c.error.empty();
      else if (c.error.empty())
        ++committed;
      else if (c.error == kExpired)
        ++expired;
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(committed + expired, 8);
  EXPECT_EQ(cancelled, 4);  // a cancel always resolves
  int64_t removes = presses("cx-confirm-alpha-remove"),
          cancels = presses("cx-confirm-alpha-cancel");
  EXPECT_EQ(removes + cancels, 1);
  EXPECT_EQ(committed, removes);
  EXPECT_EQ(sessions.size(), 0u);
}

TEST(QuietSessionsTable, EveryTokenIsTakenExactlyOnce) {
  QuietSessions table;
  constexpr int kTokens = 400;
  for (int i = 0; i < kTokens; ++i)
    table.store("t" + std::to_string(i), std::make_shared<QuietRemoval>());
  std::vector<std::atomic<int>> taken(kTokens);
  std::vector<std::thread> takers;
  for (int t = 0; t < 8; ++t)
    takers.emplace_back([&] {
      for (int i = 0; i < kTokens; ++i)
        if (table.take("t" + std::to_string(i))) ++taken[i];
    });
  for (auto& t : takers) t.join();
  for (int i = 0; i < kTokens; ++i) EXPECT_EQ(taken[i], 1) << i;
  EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace pruner::testing
