#include <iostream>
#include <string>
#include <vector>

#include "courier/courier.h"
#include "courier/usage.h"
#include "platform/standard_streams.h"
#include "platform/usage.h"

int main(int argc, char** argv) {
  platform::guardStandardStreams();
  // The request comes on standard input alone: an argument is a wrong call, but for --help.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (platform::asksForHelp(args)) return platform::printUsage(std::cout, courier::kUsageText);
  if (!args.empty()) {
    std::cerr << "agent-courier: takes no arguments (the request comes on standard input)\n"
              << courier::kUsageText << std::flush;
    return courier::kFailed;
  }
  auto desktop = platform::systemPlatform("agent-courier");
  return courier::run(*desktop, std::cin, std::cout, std::cerr);
}
