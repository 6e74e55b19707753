// What one run of scope-keeper answered: its exit status and what it wrote.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "scope/scope_keeper.h"

namespace scope {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// scope-keeper run in this process on `args` (the program's name first).
inline Outcome runInProcess(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace scope
