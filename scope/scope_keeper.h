#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "scope/locate.h"

namespace scope {

// Runs one command line (the program name first) and answers the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const LookupOptions& options = {});

}  // namespace scope
