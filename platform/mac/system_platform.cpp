#include <cstdlib>

#include "platform/mac/mac_platform.h"
#include "platform/sim/remote.h"

namespace platform {

// The desktop of this Mac, with the real clients. A process started with SIMDESK_SOCKET set
// (the tests, the demo, the recorder against a served scene) gets the simulated desktop served
// there instead, as on other systems.
std::unique_ptr<Platform> systemPlatform(const std::string& toolName) {
  if (const char* path = std::getenv("SIMDESK_SOCKET"); path != nullptr && *path != '\0')
    return std::make_unique<sim::RemotePlatform>(path, toolName);
  return std::make_unique<mac::MacPlatform>();
}

}  // namespace platform
