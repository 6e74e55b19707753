// The one failure type of group-binder: it carries the user-facing sentence unchanged to the
// entry point, which writes it to standard error.
#pragma once

#include <string>

namespace binder {

struct InteractionError {
  std::string detail;
  const std::string& description() const { return detail; }
};

// Ends the run with `detail`.
[[noreturn]] inline void fail(std::string detail) {
  throw InteractionError{std::move(detail)};
}

}  // namespace binder
