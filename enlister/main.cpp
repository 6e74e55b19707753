#include <iostream>
#include <string>
#include <vector>

#include "enlister/enlister.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  platform::guardStandardStreams();
  auto desktop = platform::systemPlatform("folder-enlister");
  std::vector<std::string> args(argv + 1, argv + argc);
  return enlister::run(*desktop, args, std::cin, std::cout, std::cerr);
}
