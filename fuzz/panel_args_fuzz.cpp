// panel-pilot's arguments (NUL-separated in the input) on a desktop that denies accessibility:
// one answer, status 1, a message on standard error only.
#include "fuzz/tool_arguments.h"
#include "panel/pilot.h"
#include "platform/sim/remote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::sim::RemotePlatform noDesktop("", "panel-pilot");
  fuzzing::expectOneFailure(panel::run, noDesktop, data, size);
  return 0;
}
