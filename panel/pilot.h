// panel-pilot: enters the project folder into the client's open panel through its Go-to-folder
// sheet and, in adapter mode, confirms the panel.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace panel {

// `args` are the arguments after the program name: client bundle path, folder, mode. Writes the
// result word to `out` (status 0) or the failure message to `err` (status 1).
int run(platform::Platform& desktop, const std::vector<std::string>& args, std::istream& in,
        std::ostream& out, std::ostream& err);

}  // namespace panel
