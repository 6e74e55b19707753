// group-binder's arguments (NUL-separated in the input) on a simulated desktop without the client
// (its waits on the virtual clock, so they cost nothing): one answer, status 1, a message on
// standard error only.
#include "fuzz/tool_arguments.h"
#include "group-binder/binder.h"
#include "simdesk/desktop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static simdesk::Desktop empty;
  empty.clearLog();
  fuzzing::expectOneFailure(binder::run, empty.platformFor("group-binder"), data, size);
  return 0;
}
