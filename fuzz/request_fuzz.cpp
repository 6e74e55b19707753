// agent-courier's request decoding, then the whole run on a desktop that denies accessibility:
// any input ends in exactly one answer, status 2, and a message on standard error only.
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "courier/courier.h"
#include "courier/request.h"
#include "courier/step.h"
#include "platform/sim/remote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  try {
    courier::decodeRequest(input);
  } catch (const courier::Step&) {
  }
  platform::sim::RemotePlatform noDesktop("", "agent-courier");
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = courier::run(noDesktop, in, out, err);
  if (status != 2 || !out.str().empty() || err.str().empty()) std::abort();
  return 0;
}
