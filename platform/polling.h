// Deadline polling, the one way the tools wait for the desktop to show an effect. Each tool
// family keeps its own slice; the rule is the same for all of them. A body that takes a
// `Look&` is given a fresh look each pass: every pass reads the tree again, and the reads of one
// pass ask each element once.
//
//   auto saved = platform::pollUntil(desktop, 5.0, 0.12, [&](platform::Look& look) {
//     return findSaveButton(window, look);  // std::optional<Element>
//   });
//
// A caller that goes on reading the page the wait ended on gives its own look, which each pass
// starts afresh.
#pragma once

#include <string>
#include <type_traits>

#include "platform/look.h"
#include "platform/platform.h"

namespace platform {

namespace polling {

// One pass of `body`, with a look of its own when the body takes one.
template <class Body>
auto pass(Body& body) {
  if constexpr (std::is_invocable_v<Body&, Look&>) {
    Look look;
    return body(look);
  } else {
    return body();
  }
}

template <class Body>
using Yield = decltype(pass(std::declval<Body&>()));

}  // namespace polling

// Evaluates `body` at once and again after each slice until it yields a value; once a slice
// ends at or past the deadline the body is not evaluated again and the result is empty.
template <class Body>
auto pollUntil(Platform& desktop, double timeout, double slice, Body&& body)
    -> polling::Yield<Body> {
  const double deadline = desktop.now() + timeout;
  while (true) {
    {
      // Temporaries of one pass, its look among them, are released before the slice.
      auto yielded = polling::pass(body);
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
               Body&& body) -> polling::Yield<Body> {
  bool told = false;
  auto yielded = pollUntil(desktop, timeout, slice, [&]() -> polling::Yield<Body> {
    auto pass = polling::pass(body);
    if (!pass && !told) {
      desktop.note(Note::Waiting, condition);
      told = true;
    }
    return pass;
  });
  if (!yielded) desktop.note(Note::GaveUp, condition);
  return yielded;
}

// The same named wait with the caller's look: forgotten before each pass and handed to the
// body, so that once the wait ends it holds what the last pass read, the page the caller goes
// on to check with nothing done in between.
template <class Body>
auto pollUntil(Platform& desktop, double timeout, double slice, const std::string& condition,
               Look& look, Body&& body) -> decltype(body(look)) {
  return pollUntil(desktop, timeout, slice, condition, [&] {
    look.forget();
    return body(look);
  });
}

}  // namespace platform
