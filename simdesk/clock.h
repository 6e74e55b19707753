// The desktop's clock (internal to simdesk): virtual or real time, work due at a time, waits of
// several threads on the one virtual clock, and the runner thread on which tools' runAfter work
// runs. Every operation expects the caller to hold the desktop lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "simdesk/scene.h"

namespace simdesk {

// The desktop lock. It counts how deep the calling thread holds it: a wait may let the desktop
// go only when the thread holds it once (not from inside a reaction or hook).
class Guard {
 public:
  explicit Guard(std::recursive_mutex& m);
  ~Guard();
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  static int depth();

 private:
  std::recursive_mutex& m_;
};

class Clock {
 public:
  // `desktopLock` is the lock a waiting thread lets go while the others work.
  explicit Clock(std::recursive_mutex& desktopLock) : lock_(desktopLock) {}
  ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  ClockMode mode() const { return mode_; }
  void setMode(ClockMode mode);
  double now() const;
  void schedule(double at, std::function<void()> work, bool offThread = false);
  // Drops the work due that is not a tool's (the effects of a scene that goes).
  void dropEffects();
  // Fires due work in time order up to `until`, where the clock then stands. Work that runs off
  // the thread goes to the runner; when this thread may let the desktop go, it waits for the
  // runner to be done with it, and with `stepwise` returns after it (the caller takes stock).
  void runDue(double until, bool stepwise = false);
  // The calling thread's time passes by `seconds` (a wait, a time-out, a request's latency).
  // Virtual clock: concurrent waits of several threads move the clock to each deadline in turn,
  // so two waits of 8 s that begin together both end at 8 s.
  void passTime(double seconds);
  void post(std::function<void()> work);  // to the runner thread, to run as soon as it can
  void touch();                           // the calling thread uses the desktop now
  // The calling thread declares itself one of the desktop's workers (or leaves): while it is
  // one it counts as busy whenever it does not wait, however long it takes between requests.
  void enlist(bool worker);

 private:
  struct Due {
    double at;
    uint64_t seq;
    std::function<void()> work;
    bool offThread = false;  // a tool's runAfter work: it runs on the runner thread
  };

 public:
  // The clock as it stands, for a snapshot: its mode, its time and the work due. The threads
  // that use the desktop and the runner are no part of it.
  struct Saved {
    ClockMode mode = ClockMode::Virtual;
    double now = 0;
    std::vector<Due> queue;
    uint64_t seq = 0;
  };
  Saved save() const;
  // Back to a saved clock: its time (a real clock goes on from it) and its due work only.
  void restore(const Saved& saved);

 private:
  // Threads that use the desktop through a tool's platform: whether each is waiting (until
  // when) and when it was last seen, so that concurrent waits share the one virtual clock.
  struct Participant {
    std::chrono::steady_clock::time_point seen;
    bool waiting = false;
    double deadline = 0;
    bool worker = false;  // declared: never taken for idle
  };

  void stopRunner();
  void nap();
  void wakeSleepers();
  bool runnerBusy();
  bool othersBusy();
  void runnerLoop();
  void seen(bool waiting, double deadline);

  std::recursive_mutex& lock_;
  ClockMode mode_ = ClockMode::Virtual;
  double virtualNow_ = 0;
  std::chrono::steady_clock::time_point realStart_ = std::chrono::steady_clock::now();
  double realOffset_ = 0;
  std::vector<Due> queue_;
  uint64_t seq_ = 0;
  std::map<std::thread::id, Participant> participants_;
  // The runner thread of runAfter work, with its queue; guarded by `signalMutex_`, on which
  // waiting threads also sleep while the desktop is let go.
  std::mutex signalMutex_;
  std::condition_variable signal_;
  std::deque<std::function<void()>> runnable_;
  std::thread runner_;
  std::thread::id runnerId_;
  bool runnerRunning_ = false;
  bool stopping_ = false;
};

}  // namespace simdesk
