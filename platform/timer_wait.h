// The wait of a backend's local timer: its delay, or until the platform goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// Delays past this are waited out as "never": longer ones do not fit the clocks' tick counts
// (converted, they would come out negative and end the wait at once).
inline constexpr double kLongestDelay = 1e7;

// Waits on `wake`, with `lock` held, until `seconds` have passed or `cancelled()` holds; true
// when cancelled. A delay past kLongestDelay ends with the cancellation alone.
template <class Cancelled>
bool cancelledWithin(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                     double seconds, Cancelled cancelled) {
  if (seconds > kLongestDelay) {
    wake.wait(lock, cancelled);
    return true;
  }
  return wake.wait_for(lock, std::chrono::duration<double>(seconds > 0 ? seconds : 0), cancelled);
}

}  // namespace platform
