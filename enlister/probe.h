// The probe of folder-enlister's recognisers (`folder-enlister probe QWEN.app [FOLDER]`): one
// line per search of its flows that needs no act, on Qwen's main window as it is; with a folder,
// also whether the local list shows its project. Reads only.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace enlister {

std::string probe(const platform::Element& app, const std::optional<std::string>& project);

}  // namespace enlister
