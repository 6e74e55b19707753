// folder-enlister's arguments (NUL-separated in the input) without a desktop: one answer,
// status 1, a message on standard error only.
#include "enlister/enlister.h"
#include "fuzz/tool_arguments.h"
#include "simdesk/desktop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static simdesk::Desktop empty;
  empty.clearLog();
  fuzzing::expectOneFailure(enlister::run, empty.platformFor("folder-enlister"), data, size);
  return 0;
}
