// The desktop's clock: due work in time order, waits of several threads on the one virtual
// clock, and the runner thread on which tools' runAfter work runs.
//
// A thread that waits on the virtual clock does not move it at once while another thread that
// uses the desktop is busy (has made a request in the last kIdle of real time and is not
// waiting itself, or is a declared worker that is not waiting): it lets the desktop go and
// sleeps until every such thread waits too, then moves the clock to the earliest deadline among
// the waiters. A single thread therefore moves the clock at once, and waits of several threads
// overlap instead of adding up.
#include "simdesk/clock.h"

#include <algorithm>

namespace simdesk {
namespace {

// A thread silent this long (real time) counts as idle: it has ended, or blocks elsewhere.
constexpr std::chrono::milliseconds kIdle{50};
constexpr std::chrono::milliseconds kNap{2};  // a sleeping waiter looks again this often

thread_local int guardDepth = 0;

}  // namespace

Guard::Guard(std::recursive_mutex& m) : m_(m) {
  m_.lock();
  ++guardDepth;
}

Guard::~Guard() {
  --guardDepth;
  m_.unlock();
}

int Guard::depth() {
  return guardDepth;
}

Clock::~Clock() {
  stopRunner();
}

void Clock::stopRunner() {
  {
    std::lock_guard lock(signalMutex_);
    stopping_ = true;
    runnable_.clear();
  }
  signal_.notify_all();
  if (runner_.joinable()) runner_.join();
}

void Clock::setMode(ClockMode mode) {
  if (mode == mode_) return;
  double t = now();
  mode_ = mode;
  virtualNow_ = t;
  realOffset_ = t;
  realStart_ = std::chrono::steady_clock::now();
}

double Clock::now() const {
  if (mode_ == ClockMode::Virtual) return virtualNow_;
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - realStart_;
  return realOffset_ + d.count();
}

void Clock::schedule(double at, std::function<void()> work, bool offThread) {
  queue_.push_back(Due{at, seq_++, std::move(work), offThread});
}

Clock::Saved Clock::save() const {
  return Saved{mode_, now(), queue_, seq_};
}

void Clock::restore(const Saved& saved) {
  mode_ = saved.mode;
  virtualNow_ = saved.now;
  realOffset_ = saved.now;
  realStart_ = std::chrono::steady_clock::now();
  queue_ = saved.queue;
  seq_ = saved.seq;
}

void Clock::dropEffects() {
  std::erase_if(queue_, [](const Due& d) { return !d.offThread; });
}

void Clock::seen(bool waiting, double deadline) {
  Participant& p = participants_[std::this_thread::get_id()];
  p.seen = std::chrono::steady_clock::now();
  p.waiting = waiting;
  p.deadline = deadline;
}

void Clock::touch() {
  participants_[std::this_thread::get_id()].seen = std::chrono::steady_clock::now();
}

void Clock::enlist(bool worker) {
  if (worker) {
    seen(false, 0);
    participants_[std::this_thread::get_id()].worker = true;
  } else {
    participants_.erase(std::this_thread::get_id());
  }
  wakeSleepers();
}

// Lets the desktop go (held once by this thread), naps on `signal_`, takes the desktop again.
void Clock::nap() {
  lock_.unlock();
  {
    std::unique_lock lock(signalMutex_);
    signal_.wait_for(lock, kNap);
  }
  lock_.lock();
}

void Clock::wakeSleepers() {
  std::lock_guard lock(signalMutex_);
  signal_.notify_all();
}

// Whether the runner has work that this thread must let it finish first.
bool Clock::runnerBusy() {
  std::lock_guard lock(signalMutex_);
  if (runnerId_ == std::this_thread::get_id()) return false;  // the runner's own wait
  if (!runnable_.empty()) return true;
  if (!runnerRunning_) return false;
  auto it = participants_.find(runnerId_);
  return it == participants_.end() ||
         (!it->second.waiting && std::chrono::steady_clock::now() - it->second.seen < kIdle);
}

// Whether a thread other than this one is busy with the desktop now. Forgets idle threads; a
// declared worker is busy until it waits, whatever real time has passed.
bool Clock::othersBusy() {
  auto self = std::this_thread::get_id();
  auto wall = std::chrono::steady_clock::now();
  for (auto it = participants_.begin(); it != participants_.end();) {
    if (it->first == self || it->second.waiting) {
      ++it;
    } else if (it->second.worker || wall - it->second.seen < kIdle) {
      return true;
    } else {
      it = participants_.erase(it);
    }
  }
  return runnerBusy();
}

void Clock::runnerLoop() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(signalMutex_);
      signal_.wait(lock, [&] { return stopping_ || !runnable_.empty(); });
      if (stopping_) return;
      work = std::move(runnable_.front());
      runnable_.pop_front();
      runnerRunning_ = true;
    }
    {
      Guard g(lock_);
      touch();
    }
    work();
    {
      Guard g(lock_);
      participants_.erase(std::this_thread::get_id());
      std::lock_guard lock(signalMutex_);
      runnerRunning_ = false;
    }
    wakeSleepers();
  }
}

void Clock::post(std::function<void()> work) {
  {
    std::lock_guard lock(signalMutex_);
    if (stopping_) return;
    runnable_.push_back(std::move(work));
    if (!runner_.joinable()) {
      runner_ = std::thread([this] { runnerLoop(); });
      runnerId_ = runner_.get_id();
    }
  }
  signal_.notify_all();
}

void Clock::runDue(double until, bool stepwise) {
  const bool mayLetGo = Guard::depth() == 1;
  for (;;) {
    auto it = std::min_element(queue_.begin(), queue_.end(), [](const Due& a, const Due& b) {
      return a.at != b.at ? a.at < b.at : a.seq < b.seq;
    });
    if (it == queue_.end() || it->at > until) break;
    Due due = std::move(*it);
    queue_.erase(it);
    if (mode_ == ClockMode::Virtual) virtualNow_ = std::max(virtualNow_, due.at);
    if (!due.offThread) {
      due.work();
      continue;
    }
    post(std::move(due.work));
    if (!mayLetGo) continue;
    // The work runs at its time: the clock stays here until the runner is done with it.
    while (runnerBusy()) nap();
    if (stepwise) return;
  }
  if (mode_ == ClockMode::Virtual) virtualNow_ = std::max(virtualNow_, until);
}

void Clock::passTime(double seconds) {
  const double deadline = now() + std::max(0.0, seconds);
  if (mode_ != ClockMode::Virtual || Guard::depth() != 1) {
    runDue(deadline);
    return;
  }
  const auto self = std::this_thread::get_id();
  seen(true, deadline);
  wakeSleepers();
  do {
    if (othersBusy()) {
      nap();
      continue;
    }
    // Every thread that uses the desktop waits: on to the earliest deadline among them.
    double step = deadline;
    for (const auto& [id, p] : participants_)
      if (p.waiting && p.deadline > virtualNow_) step = std::min(step, p.deadline);

    runDue(step, true);
    // Waiters whose time has come are busy again until they next wait.
    for (auto& [id, p] : participants_)
      if (id != self && p.waiting && p.deadline <= virtualNow_) {
        p.seen = std::chrono::steady_clock::now();
        p.waiting = false;
        p.deadline = 0;
      }
    wakeSleepers();
  } while (virtualNow_ < deadline);
  runDue(virtualNow_);  // what is due at the very end
  seen(false, 0);
}

}  // namespace simdesk
