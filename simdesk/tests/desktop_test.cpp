// The desktop shared between threads, its one virtual clock, and its real-time clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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
  std::atomic<bool> ran = false;
  p.runAfter(0.02, [&] { ran = true; });
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_FALSE(ran);  // due, but only a pump (or a wait) fires it
  sim.desk.pump();
  EXPECT_TRUE(ran);
  sim.desk.setClockMode(ClockMode::Virtual);
  double t = sim.desk.now();
  p.wait(1);
  EXPECT_DOUBLE_EQ(sim.desk.now(), t + 1);
}

// Several threads that wait at once share the clock: each wait ends at its own deadline. The
// threads are declared workers, so the outcome does not hang on how the machine schedules them
// between their waits.
TEST(Desktop, ConcurrentWaitsOverlapOnTheVirtualClock) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  // Each thread says it is ready, then waits for the other (std::latch needs macOS 11).
  std::promise<void> longReady, shortReady;
  std::future<void> longIsReady = longReady.get_future(), shortIsReady = shortReady.get_future();
  std::vector<double> shortEnds;
  double longEnd = 0;
  std::thread longWaiter([&] {
    simdesk::Desktop::Worker worker(sim.desk);
    auto& p = sim.tool("worker-a");
    p.pasteboardChangeCount();  // a request: this thread uses the desktop
    longReady.set_value();
    shortIsReady.wait();
    p.wait(8);
    longEnd = p.now();
  });
  std::thread shortWaiter([&] {
    simdesk::Desktop::Worker worker(sim.desk);
    auto& p = sim.tool("worker-b");
    p.pasteboardChangeCount();
    shortReady.set_value();
    longIsReady.wait();
    for (int i = 0; i < 3; ++i) {
      p.wait(2);
      shortEnds.push_back(p.now());
    }
  });
  longWaiter.join();
  shortWaiter.join();
  EXPECT_EQ(longEnd, 8);
  EXPECT_EQ(shortEnds, (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(sim.desk.now(), 8);
}

// runAfter work runs on a thread of the desktop's own, at its time, never inside the caller's
// wait: so a worker may block until it has run.
TEST(Desktop, RunAfterWorkRunsOffTheCallersThread) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("sidebar-pruner");
  const auto caller = std::this_thread::get_id();
  std::thread::id ranOn;
  double ranAt = -1;
  p.runAfter(1.5, [&] {
    ranOn = std::this_thread::get_id();
    ranAt = sim.desk.now();
    sim.desk.userActivate(sim.pid("other"));  // the work may use the desktop
  });
  p.wait(4);
  EXPECT_NE(ranOn, caller);
  EXPECT_EQ(ranAt, 1.5);
  EXPECT_EQ(p.frontmostApplication()->pid, sim.pid("other"));
  EXPECT_EQ(p.now(), 4);

  // A worker hands work over and blocks until it is done, as on a host's main queue.
  std::promise<platform::Pid> done;
  std::thread worker([&] {
    auto& q = sim.tool("sidebar-pruner");
    q.runAfter(0, [&] {
      q.activate(sim.pid("editor"), platform::kActivateIgnoringOtherApps);
      done.set_value(q.frontmostApplication()->pid);
    });
    EXPECT_EQ(done.get_future().get(), sim.pid("editor"));
  });
  worker.join();
}

// The log's watcher is told of each entry as it is logged, whole (written values and items
// too), with the log already holding it, and before what the request sets off.
TEST(Desktop, LogWatcherIsToldOfEveryEntryAsItIsLogged) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& p = sim.tool("watcher-test");
  ASSERT_EQ(p.setAttribute(platform::Element{&p, sim.pid("editor"), 0}, "AXManualAccessibility",
                           Value(true)),
            platform::kAXErrorSuccess);
  sim.desk.clearLog();
  std::vector<LogEntry> told;
  std::vector<size_t> logged;  // the log's size when each entry was told
  bool toastShownWhenPressTold = true;
  sim.desk.watch([&](const LogEntry& e, const Screen*) {
    told.push_back(e);
    logged.push_back(sim.desk.log().size());
    if (e.op == "performAction") toastShownWhenPressTold = sim.desk.shown("toast");
  });
  platform::copyAttribute(sim.element("watcher-test", "send"), "AXTitle");
  platform::setAttribute(sim.element("watcher-test", "composer"), "AXValue", Value("hi"));
  p.writePasteboard({platform::PasteboardItem{{{platform::kPlainTextType, "x"}}}});
  platform::performAction(sim.element("watcher-test", "send"), "AXPress");
  sim.desk.watch(nullptr);
  p.pointerLocation();

  Log log = sim.desk.log();
  ASSERT_EQ(told.size() + 1, log.size()) << log.text();  // the last came after the watcher left
  for (size_t i = 0; i < told.size(); ++i) {
    LogEntry e = log.entry(i);
    EXPECT_EQ(logged[i], i + 1);
    EXPECT_EQ(told[i].op, e.op);
    EXPECT_EQ(told[i].key, e.key);
    EXPECT_EQ(told[i].path, e.path);
    EXPECT_EQ(told[i].name, e.name);
    EXPECT_EQ(told[i].value, e.value);
    EXPECT_EQ(told[i].items, e.items);
  }
  EXPECT_EQ(told[1].value, Value("hi"));
  EXPECT_EQ(told[2].items.size(), 1u);
  EXPECT_EQ(told[3].op, "performAction");
  EXPECT_EQ(told[3].code, 0);
  EXPECT_FALSE(toastShownWhenPressTold);  // the press's reaction comes after its entry
  EXPECT_TRUE(sim.desk.shown("toast"));
}

// Each request's entry names its node by the path it has when the request is made: after a role
// on the way changed, and for a node made after a restore under the id a node made before it
// had.
TEST(Desktop, LogNamesEachNodeByItsPathAsItIsThen) {
  SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto pathOfARead = [&](const Target& node) {
    platform::copyAttribute(sim.element("path-test", node), "AXTitle");
    const Log log = sim.desk.log();
    return log.entry(log.size() - 1).path;
  };
  const std::string web = "editor/AXWindow[main]/AXWebArea[web]";
  EXPECT_EQ(pathOfARead("send"), web + "/AXButton[send]");
  ASSERT_TRUE(sim.desk.set("web", "AXRole", Value("AXGroup")));
  const std::string group = "editor/AXWindow[main]/AXGroup[web]";
  EXPECT_EQ(pathOfARead("send"), group + "/AXButton[send]");

  const Desktop::Snapshot before = sim.desk.snapshot();
  const auto first = sim.desk.append("web", node("AXButton", "first"));
  ASSERT_TRUE(first);
  EXPECT_EQ(pathOfARead(*first), group + "/AXButton[first]");
  ASSERT_TRUE(sim.desk.restore(before));
  const auto second = sim.desk.append("web", node("AXCheckBox", "second"));
  ASSERT_EQ(second, first) << "the restore gives the id out again";
  EXPECT_EQ(pathOfARead(*second), group + "/AXCheckBox[second]");
}

}  // namespace
