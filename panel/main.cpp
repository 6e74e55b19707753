#include <iostream>
#include <string>
#include <vector>

#include "panel/pilot.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  platform::guardStandardStreams();
  auto desktop = platform::systemPlatform("panel-pilot");
  std::vector<std::string> args(argv + 1, argv + argc);
  return panel::run(*desktop, args, std::cin, std::cout, std::cerr);
}
