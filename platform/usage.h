// The `--help` convention every program follows: asked alone, the usage text on standard output
// and status 0.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments (without the program name) ask for the usage text: "--help" or "-h", alone.
// Anything beside it is a call of the program, answered as the program's rules say.
bool asksForHelp(const std::vector<std::string>& args);

// Writes `usage`: status 0, or 1 when it could not be written.
int printUsage(std::ostream& out, std::string_view usage);

}  // namespace platform
