// The probe of sidebar-pruner's recognisers (the addon's `probe(name, root, projectId)`): one
// line per search of its calls that needs no act, on Codex as it is: its windows, the dialogs
// and menus open over them, the project's actions button and row. Reads only.
#pragma once

#include <string>

#include "platform/platform.h"

namespace pruner {

std::string probe(platform::Platform& desktop, const platform::Element& application,
                  const std::string& name);

}  // namespace pruner
