#include "platform/usage.h"

#include "platform/standard_streams.h"

namespace platform {

bool asksForHelp(const std::vector<std::string>& args) {
  return args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
}

int printUsage(std::ostream& out, std::string_view usage) {
  return writeAll(out, usage) ? 0 : 1;
}

}  // namespace platform
