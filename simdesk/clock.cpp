// The desktop's clock: due work in time order, waits of several threads on the one virtual
// clock, and the runner thread on which tools' runAfter work runs.
//
// A thread that waits on the virtual clock does not move it at once while another thread that
// uses the desktop is busy (has made a request in the last kIdle of real time and is not
// waiting itself): it lets the desktop go and sleeps until every such thread waits too, then
// moves the clock to the earliest deadline among the waiters. A single thread therefore moves
// the clock at once, and waits of several threads overlap instead of adding up.
#include <algorithm>

#include "simdesk/state.h"
#include "simdesk/tool_platform.h"  // State owns the tools' platforms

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

State::State(Desktop& d) : desk(d) {}

State::~State() {
  stopRunner();
}

void State::stopRunner() {
  {
    std::lock_guard lock(signalMutex);
    stopping = true;
    runnable.clear();
  }
  signal.notify_all();
  if (runner.joinable()) runner.join();
}

double State::now() const {
  if (mode == ClockMode::Virtual) return virtualNow;
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - realStart;
  return realOffset + d.count();
}

void State::schedule(double at, std::function<void()> work, bool offThread) {
  queue.push_back(Due{at, seq++, std::move(work), offThread});
}

void State::touch() {
  participants[std::this_thread::get_id()].seen = std::chrono::steady_clock::now();
}

namespace {

// Lets the desktop go (held once by this thread), naps on `signal`, takes the desktop again.
void nap(State& s) {
  s.mutex.unlock();
  {
    std::unique_lock lock(s.signalMutex);
    s.signal.wait_for(lock, kNap);
  }
  s.mutex.lock();
}

void wakeSleepers(State& s) {
  std::lock_guard lock(s.signalMutex);
  s.signal.notify_all();
}

// Whether the runner has work that this thread must let it finish first.
bool runnerBusy(State& s) {
  std::lock_guard lock(s.signalMutex);
  if (s.runnerId == std::this_thread::get_id()) return false;  // the runner's own wait
  if (!s.runnable.empty()) return true;
  if (!s.runnerRunning) return false;
  auto it = s.participants.find(s.runnerId);
  return it == s.participants.end() ||
         (!it->second.waiting && std::chrono::steady_clock::now() - it->second.seen < kIdle);
}

// Whether a thread other than this one is busy with the desktop now. Forgets idle threads.
bool othersBusy(State& s) {
  auto self = std::this_thread::get_id();
  auto wall = std::chrono::steady_clock::now();
  for (auto it = s.participants.begin(); it != s.participants.end();) {
    if (it->first == self || it->second.waiting) {
      ++it;
    } else if (wall - it->second.seen >= kIdle) {
      it = s.participants.erase(it);
    } else {
      return true;
    }
  }
  return runnerBusy(s);
}

void runnerLoop(State& s) {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(s.signalMutex);
      s.signal.wait(lock, [&] { return s.stopping || !s.runnable.empty(); });
      if (s.stopping) return;
      work = std::move(s.runnable.front());
      s.runnable.pop_front();
      s.runnerRunning = true;
    }
    {
      Guard g(s.mutex);
      s.touch();
    }
    work();
    {
      Guard g(s.mutex);
      s.participants.erase(std::this_thread::get_id());
      std::lock_guard lock(s.signalMutex);
      s.runnerRunning = false;
    }
    wakeSleepers(s);
  }
}

}  // namespace

void State::post(std::function<void()> work) {
  State& s = *this;
  {
    std::lock_guard lock(s.signalMutex);
    if (s.stopping) return;
    s.runnable.push_back(std::move(work));
    if (!s.runner.joinable()) {
      s.runner = std::thread([&s] { runnerLoop(s); });
      s.runnerId = s.runner.get_id();
    }
  }
  s.signal.notify_all();
}

void State::runDue(double until, bool stepwise) {
  const bool mayLetGo = Guard::depth() == 1;
  for (;;) {
    auto it = std::min_element(queue.begin(), queue.end(), [](const Due& a, const Due& b) {
      return a.at != b.at ? a.at < b.at : a.seq < b.seq;
    });
    if (it == queue.end() || it->at > until) break;
    Due due = std::move(*it);
    queue.erase(it);
    if (mode == ClockMode::Virtual) virtualNow = std::max(virtualNow, due.at);
    if (!due.offThread) {
      due.work();
      continue;
    }
    post(std::move(due.work));
    if (!mayLetGo) continue;
    // The work runs at its time: the clock stays here until the runner is done with it.
    while (runnerBusy(*this)) nap(*this);
    if (stepwise) return;
  }
  if (mode == ClockMode::Virtual) virtualNow = std::max(virtualNow, until);
}

void State::passTime(double seconds) {
  const double deadline = now() + std::max(0.0, seconds);
  if (mode != ClockMode::Virtual || Guard::depth() != 1) {
    runDue(deadline);
    return;
  }
  const auto self = std::this_thread::get_id();
  participants[self] = Participant{std::chrono::steady_clock::now(), true, deadline};
  wakeSleepers(*this);
  do {
    if (othersBusy(*this)) {
      nap(*this);
      continue;
    }
    // Every thread that uses the desktop waits: on to the earliest deadline among them.
    double step = deadline;
    for (const auto& [id, p] : participants)
      if (p.waiting && p.deadline > virtualNow) step = std::min(step, p.deadline);

    runDue(step, true);
    // Waiters whose time has come are busy again until they next wait.
    for (auto& [id, p] : participants)
      if (id != self && p.waiting && p.deadline <= virtualNow)
        p = Participant{std::chrono::steady_clock::now(), false, 0};
    wakeSleepers(*this);
  } while (virtualNow < deadline);
  runDue(virtualNow);  // what is due at the very end
  participants[self] = Participant{std::chrono::steady_clock::now(), false, 0};
}

}  // namespace simdesk
