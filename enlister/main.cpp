#include <iostream>
#include <string>
#include <vector>

#include "enlister/enlister.h"

int main(int argc, char** argv) {
  auto desktop = platform::systemPlatform("folder-enlister");
  std::vector<std::string> args(argv + 1, argv + argc);
  return enlister::run(*desktop, args, std::cin, std::cout, std::cerr);
}
