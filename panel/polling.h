// Deadline polling, the only waiting panel-pilot does.
#pragma once

#include "platform/polling.h"

#include <utility>

namespace panel {

inline constexpr double kSlice = 0.12;

// Evaluates `condition` at once and again after each slice until it yields a value; answers
// nothing after the first slice that ends at or past the deadline, without a further try.
template <class Condition>
auto waitFor(platform::Platform& desk, double seconds, Condition&& condition)
    -> decltype(condition()) {
  return platform::pollUntil(desk, seconds, kSlice, std::forward<Condition>(condition));
}

}  // namespace panel
