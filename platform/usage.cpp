#include "platform/usage.h"

namespace platform {

bool asksForHelp(const std::vector<std::string>& args) {
  return args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
}

int printUsage(std::ostream& out, std::string_view usage) {
  out << usage << std::flush;
  return 0;
}

}  // namespace platform
