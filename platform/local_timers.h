// Work to run after a delay on this machine's clock, each on a thread of its own, for a backend
// whose desktop has no timers of its own (runAfter). A thread whose work has run (or was
// cancelled) is joined when the next timer starts, so a long-lived host holds a thread only for
// the timers still waiting; closing cancels those and joins every thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class LocalTimers {
 public:
  LocalTimers() = default;
  ~LocalTimers() { close(); }
  LocalTimers(const LocalTimers&) = delete;
  LocalTimers& operator=(const LocalTimers&) = delete;

  // Runs `work` after `seconds` unless closed first; nothing when closed already or when no
  // thread can be started.
  void start(double seconds, std::function<void()> work);
  // Cancels the timers still waiting and joins every thread (work already running ends first).
  void close();
  // The threads held: timers waiting or running, and ended ones not yet joined.
  size_t threads();

 private:
  struct Timer {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  // With mutex_ held.
  void joinEnded();

  std::mutex mutex_;
  std::condition_variable cancel_;
  bool closing_ = false;
  std::vector<Timer> timers_;
};

}  // namespace platform
