// Deadline polling, the only waiting folder-enlister does.
#pragma once

#include <string>
#include <utility>

#include "platform/polling.h"

namespace enlister {

inline constexpr double kSlice = 0.12;

// Evaluates `body` at once and again after each 0.12 s sleep while the deadline, fixed now, has
// not come; answers its first non-empty result, or nothing. The clock and the sleep are the
// desktop's (`Platform::now`, `Platform::wait`): on macOS the wall clock and a sleep of the
// thread, on the simulated desktop its own clock, virtual in tests, so that every time-out is
// exact and costs no real time. The tool never sleeps by itself.
template <class Body>
auto waitFor(platform::Platform& desktop, double timeout, Body&& body) -> decltype(body()) {
  return platform::pollUntil(desktop, timeout, kSlice, std::forward<Body>(body));
}

// The same wait, its condition named for the desktop's trace.
template <class Body>
auto waitFor(platform::Platform& desktop, double timeout, const std::string& condition, Body&& body)
    -> decltype(body()) {
  return platform::pollUntil(desktop, timeout, kSlice, condition, std::forward<Body>(body));
}

// `waitFor` whose first evaluation was made already, by a walk that answered it with others:
// `first` stands for it, and `body` is evaluated after each sleep.
template <class Result, class Body>
Result waitFrom(platform::Platform& desktop, double timeout, const Result& first, Body&& body) {
  bool evaluated = false;
  return waitFor(desktop, timeout, [&]() -> Result {
    if (!std::exchange(evaluated, true)) return first;
    return body();
  });
}

}  // namespace enlister
