// The first run: Qwen switched to local mode, the duplicate check, and the new-project menu's
// item for a local folder clicked, until Qwen shows its open panel.
#pragma once

#include <string>

#include "enlister/actions.h"
#include "platform/platform.h"

namespace enlister {

// The open panel's identifier.
inline constexpr const char* kOpenPanel = "open-panel";

// `app` is Qwen's application element, `window` its main window. Succeeds once the open panel
// is Qwen's focused window; fails with the message of the first step that could not be done.
void prepare(const platform::Element& app, const platform::Element& window, const Client& client,
             const std::string& name);

}  // namespace enlister
