// The `simdesk` command's usage text, made from the table of its commands (commands.h).
#pragma once

#include <string>

#include "simdesk/server/commands.h"

namespace simdesk::server {

// The whole usage text (`simdesk --help`), ending in a line feed.
std::string usageText();

}  // namespace simdesk::server
