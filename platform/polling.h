// Deadline polling, the one way the tools wait for the desktop to show an effect. Each tool
// family keeps its own slice; the rule is the same for all of them.
#pragma once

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

}  // namespace platform
