#include "platform/local_timers.h"

#include "platform/timer_wait.h"

namespace platform {

void LocalTimers::start(double seconds, std::function<void()> work) {
  try {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    joinEnded();
    timers_.reserve(timers_.size() + 1);  // a thread once started is always held
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, seconds, work = std::move(work), ended] {
      bool cancelled;
      {
        std::unique_lock lock(mutex_);
        cancelled = cancelledWithin(cancel_, lock, seconds, [this] { return closing_; });
      }
      if (!cancelled) work();
      ended->store(true);  // last: joinEnded joins with mutex_ held
    });
    timers_.push_back(Timer{std::move(thread), ended});
  } catch (...) {  // no thread could be started: the work cannot run
  }
}

void LocalTimers::close() {
  std::vector<Timer> timers;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    timers.swap(timers_);
  }
  cancel_.notify_all();
  for (auto& t : timers)
    if (t.thread.joinable()) t.thread.join();
}

size_t LocalTimers::threads() {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

void LocalTimers::joinEnded() {
  std::erase_if(timers_, [](Timer& t) {
    if (!t.ended->load()) return false;
    if (t.thread.joinable()) t.thread.join();
    return true;
  });
}

}  // namespace platform
