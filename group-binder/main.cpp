#include <iostream>
#include <string>
#include <vector>

#include "group-binder/binder.h"

int main(int argc, char** argv) {
  auto desk = platform::systemPlatform("group-binder");
  std::vector<std::string> args(argv + 1, argv + argc);
  return binder::run(*desk, args, std::cin, std::cout, std::cerr);
}
