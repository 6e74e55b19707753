#include <cstdlib>

#include "platform/sim/remote.h"

namespace platform {

// The desktop of this system is the simulated one served on SIMDESK_SOCKET.
std::unique_ptr<Platform> systemPlatform(const std::string& toolName) {
  const char* path = std::getenv("SIMDESK_SOCKET");
  return std::make_unique<sim::RemotePlatform>(path ? path : "", toolName);
}

}  // namespace platform
