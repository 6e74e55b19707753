/*
 * Hands the system platform and the three standard streams to `run`, whose result becomes the exit
 * status.
 */
#include <iostream>

#include "courier/courier.h"

int main() {
  auto desktop = platform::systemPlatform("agent-courier");
  return courier::run(*desktop, std::cin, std::cout, std::cerr);
}
