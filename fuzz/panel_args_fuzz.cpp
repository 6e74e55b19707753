// panel-pilot's arguments (NUL-separated in the input) on a desktop that denies accessibility:
// one answer, status 1, a message on standard error only.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "panel/pilot.h"
#include "platform/sim/remote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  platform::sim::RemotePlatform noDesktop("", "panel-pilot");
  std::istringstream in;
  std::ostringstream out, err;
  int status = panel::run(noDesktop, args, in, out, err);
  if (status != 1 || !out.str().empty() || err.str().empty()) std::abort();
  return 0;
}
