// The clock and waiting: a monotonic clock; `wait` runs the current thread's run loop for the
// slice (so AppKit's records of the running applications stay current), then sleeps to the
// slice's end when the run loop returned early; runAfter's work runs on a thread of its own.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/mac/mac_platform.h"
#include "platform/timer_wait.h"

namespace platform::mac {

double MacPlatform::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void MacPlatform::wait(double seconds) {
  if (!(seconds > 0)) return;
  const double end = now() + std::min(seconds, kLongestDelay);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, end - now(), false);
  const double left = end - now();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

void MacPlatform::runAfter(double seconds, std::function<void()> work) {
  timers_.start(seconds, std::move(work));
}

// Timers still waiting are cancelled, and work already running ends, before anything it may
// use goes.
MacPlatform::~MacPlatform() {
  timers_.close();
}

}  // namespace platform::mac
