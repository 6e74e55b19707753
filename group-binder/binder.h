// group-binder: binds a local folder to a new WorkBuddy task group in two runs, "prepare" and
// "finish", around the desktop's open panel.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace binder {

// `args` are the arguments after the program name: verb, WorkBuddy's bundle path, the folder,
// the group's name. Writes the result word and a newline to `out` (status 0) or the failure
// message and a newline to `err` (status 1).
int run(platform::Platform& desktop, const std::vector<std::string>& args, std::istream& in,
        std::ostream& out, std::ostream& err);

}  // namespace binder
