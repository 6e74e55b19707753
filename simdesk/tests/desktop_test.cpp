// The desktop shared between threads, and its real-time clock.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using platform::Value;
using testsupport::SimDesk;

TEST(Desktop, ThreadsShareOneDesktop) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  constexpr int kThreads = 4, kRounds = 300;
  std::vector<std::thread> threads;
  std::vector<int> answered(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::string tool = "tool" + std::to_string(t);
      auto& p = sim.tool(tool);
      platform::Element window = sim.element(tool, "main");
      for (int i = 0; i < kRounds; ++i) {
        if (platform::copyAttribute(window, "AXTitle").value == Value("Project - Editor"))
          ++answered[t];
        p.postKey({0, true, 0, "x"}, sim.pid("other"));
      }
    });
  for (int i = 0; i < kRounds; ++i) sim.desk.advance(0.01);
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(answered[t], kRounds);
  EXPECT_EQ(sim.desk.log().count("copyAttribute"), kThreads * kRounds);
  auto typed = sim.desk.attribute("otherField", "AXValue");
  ASSERT_TRUE(typed && typed->as<std::string>());
  EXPECT_EQ(typed->as<std::string>()->size(), size_t(kThreads * kRounds));
}

TEST(Desktop, RealTimeModeFiresDueWorkOnPump) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("t");
  sim.desk.advance(5);
  sim.desk.setClockMode(ClockMode::Real);
  EXPECT_GE(sim.desk.now(), 5);  // the clock goes on from where it was
  bool ran = false;
  p.runAfter(0, [&] { ran = true; });
  EXPECT_FALSE(ran);  // work never runs on the caller's thread at once
  sim.desk.pump();
  EXPECT_TRUE(ran);
  sim.desk.setClockMode(ClockMode::Virtual);
  double t = sim.desk.now();
  p.wait(1);
  EXPECT_DOUBLE_EQ(sim.desk.now(), t + 1);
}

}  // namespace
