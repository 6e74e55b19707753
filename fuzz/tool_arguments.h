// The argument-taking tools under a fuzzer: the input is their arguments, NUL-separated, and the
// run is on a desktop without their client (or without any desktop), so every run must end
// with status 1 and a message on standard error only; the one exception is the usage asked for
// alone ("--help"), status 0 and the usage on standard output only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/usage.h"

namespace fuzzing {

inline std::vector<std::string> argumentsOf(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  return args;
}

template <class Run>
void expectOneFailure(Run run, platform::Platform& desktop, const uint8_t* data, size_t size) {
  std::istringstream in;
  std::ostringstream out, err;
  std::vector<std::string> args = argumentsOf(data, size);
  int status = run(desktop, args, in, out, err);
  if (platform::asksForHelp(args)) {
    if (status != 0 || out.str().empty() || !err.str().empty()) std::abort();
  } else if (status != 1 || !out.str().empty() || err.str().empty()) {
    std::abort();
  }
}

}  // namespace fuzzing
