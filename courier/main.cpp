#include <iostream>

#include "courier/courier.h"

int main() {
  auto desk = platform::systemPlatform("agent-courier");
  return courier::run(*desk, std::cin, std::cout, std::cerr);
}
