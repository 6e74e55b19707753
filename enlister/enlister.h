// folder-enlister: adds a local project folder to Qwen's local mode in two runs around the
// desktop's open panel. `prepare` opens the panel for a new local project and prints "picker";
// `finish` looks for the project in Qwen's local list and prints "confirmed" or "submitted".
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace enlister {

// `args` are the arguments after the program name: verb, Qwen's bundle path, folder. Writes the
// result word to `out` (status 0) or the failure message to `err` (status 1).
int run(platform::Platform& desktop, const std::vector<std::string>& args, std::istream& in,
        std::ostream& out, std::ostream& err);

// The name Qwen lists the folder's project under: its last path component ("/a/b/" gives "b",
// "/" gives "/"), the kit's `platform::lastPathComponent`.
std::string projectName(const std::string& folder);

}  // namespace enlister
