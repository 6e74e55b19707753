#include "platform/local_timers.h"

#include <gtest/gtest.h>

#include <future>

namespace platform {
namespace {

// One quiet prepare after another in a long-lived host: each timer's thread is joined once its
// work has run, so the threads held stay a handful, not one per timer for the host's life.
TEST(LocalTimers, ThreadsOfWorkThatRanAreJoined) {
  LocalTimers timers;
  constexpr int kTimers = 50;
  for (int i = 0; i < kTimers; ++i) {
    std::promise<void> ran;
    timers.start(0, [&ran] { ran.set_value(); });
    ran.get_future().wait();
  }
  // The last thread, and at most a few whose end came after the next start looked.
  EXPECT_LT(timers.threads(), 5u);
  EXPECT_GE(timers.threads(), 1u);
}

TEST(LocalTimers, ClosingCancelsWaitingTimersAndRefusesNewOnes) {
  std::atomic<int> ran = 0;
  LocalTimers timers;
  timers.start(3600, [&] { ++ran; });
  timers.start(1e9, [&] { ++ran; });  // past the longest delay: waits for the close alone
  EXPECT_EQ(timers.threads(), 2u);
  timers.close();  // returns: the waits were cancelled, not waited out
  EXPECT_EQ(timers.threads(), 0u);
  timers.start(0, [&] { ++ran; });
  EXPECT_EQ(timers.threads(), 0u);
  EXPECT_EQ(ran, 0);
}

TEST(LocalTimers, WorkRunningWhenClosedEndsFirst) {
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool finished = false;
  LocalTimers timers;
  timers.start(0, [&] {
    started.set_value();
    released.wait();
    finished = true;
  });
  started.get_future().wait();
  std::thread closer([&] { timers.close(); });
  release.set_value();
  closer.join();
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace platform
