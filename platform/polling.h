// Deadline polling, the one way the tools wait for the desktop to show an effect. Each tool
// family keeps its own slice; the rule is the same for all of them.
#pragma once

#include <string>

#include "platform/platform.h"

namespace platform {

// Evaluates `body` at once and again after each slice until it yields a value; once a slice
// ends at or past the deadline the body is not evaluated again and the result is empty.
template <class Body>
auto pollUntil(Platform& desktop, double timeout, double slice, Body&& body) -> decltype(body()) {
  const double deadline = desktop.now() + timeout;
  while (true) {
    {
      // Temporaries of one pass are released before the slice.
      auto yielded = body();
      if (yielded) return yielded;
    }
    desktop.wait(slice);
    if (!(desktop.now() < deadline)) return {};
  }
}

// The same wait, named for the desktop's trace: when the first pass does not find what it
// waits for, the trace is told the condition ("the button "Save" in the new-group dialog"), and
// again when the wait gives up on it.
template <class Body>
auto pollUntil(Platform& desktop, double timeout, double slice, const std::string& condition,
               Body&& body) -> decltype(body()) {
  bool told = false;
  auto yielded = pollUntil(desktop, timeout, slice, [&]() -> decltype(body()) {
    auto pass = body();
    if (!pass && !told) {
      desktop.note(Note::Waiting, condition);
      told = true;
    }
    return pass;
  });
  if (!yielded) desktop.note(Note::GaveUp, condition);
  return yielded;
}

}  // namespace platform
