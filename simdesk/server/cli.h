// The `simdesk` command: serve a scene on a socket, or act on a served desktop as its user would
// and look at it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace simdesk::server {

// `args` without the program name. `socketFromEnvironment` is SIMDESK_SOCKET (or empty).
// Exit status: 0 done, 1 failed (message on `err`), 2 bad use (usage on `err`).
int runCommand(const std::vector<std::string>& args, const std::string& socketFromEnvironment,
               std::ostream& out, std::ostream& err);

}  // namespace simdesk::server
