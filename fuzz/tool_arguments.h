// The argument-taking tools under a fuzzer: the input is their arguments, NUL-separated, and the
// run is on a desktop without their client (or without any desktop), so every run must end
// with status 1 and a message on standard error only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"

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
  int status = run(desktop, argumentsOf(data, size), in, out, err);
  if (status != 1 || !out.str().empty() || err.str().empty()) std::abort();
}

}  // namespace fuzzing
