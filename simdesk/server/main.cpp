#include <cstdlib>
#include <iostream>

#include "simdesk/server/cli.h"

int main(int argc, char** argv) {
  const char* socket = std::getenv("SIMDESK_SOCKET");
  return simdesk::server::runCommand({argv + 1, argv + argc}, socket ? socket : "", std::cout,
                                     std::cerr);
}
