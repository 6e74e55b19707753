// The one failure type of panel-pilot: a runtime error carrying the user-facing message.
#pragma once

#include <stdexcept>
#include <string>

namespace panel {

struct PilotError : std::runtime_error {
  explicit PilotError(const std::string& message) : std::runtime_error(message) {}
};

// Ends the run with `message`; the entry point writes it to standard error.
[[noreturn]] inline void fail(const std::string& message) {
  throw PilotError(message);
}

}  // namespace panel
