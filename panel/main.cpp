#include <iostream>
#include <string>
#include <vector>

#include "panel/pilot.h"

int main(int argc, char** argv) {
  auto desktop = platform::systemPlatform("panel-pilot");
  std::vector<std::string> args(argv + 1, argv + argc);
  return panel::run(*desktop, args, std::cin, std::cout, std::cerr);
}
