#include <iostream>
#include <string>
#include <vector>

#include "panel/pilot.h"

int main(int argc, char** argv) {
  auto desk = platform::systemPlatform("panel-pilot");
  std::vector<std::string> args(argv + 1, argv + argc);
  return panel::run(*desk, args, std::cin, std::cout, std::cerr);
}
