// A tool run in this process, and what it answered as the host reads it.
#pragma once

#include <sstream>
#include <string>
#include <utility>

namespace testsupport {

// A run's exit status and what it wrote to standard output and standard error.
struct RunOutcome {
  int status = -1;
  std::string out, err;
};

// Runs `tool(in, out, err)` (a tool's `run` bound to its platform and arguments) with `input` on
// its standard input.
template <class Tool>
RunOutcome runInProcess(Tool&& tool, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = std::forward<Tool>(tool)(in, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace testsupport
