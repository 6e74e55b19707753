#include <iostream>
#include <string>
#include <vector>

#include "group-binder/binder.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  platform::guardStandardStreams();
  auto desktop = platform::systemPlatform("group-binder");
  std::vector<std::string> args(argv + 1, argv + argc);
  return binder::run(*desktop, args, std::cin, std::cout, std::cerr);
}
