#include <iostream>
#include <string>
#include <vector>

#include "scope/scope_keeper.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const int status = scope::run(args, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}
