// The one failure type of panel-pilot: it carries the user-facing message unchanged to the
// entry point, which writes it to standard error.
#pragma once

#include "platform/failure.h"

namespace panel {

using PilotError = platform::Failure<struct PanelPilot>;

// Ends the run with `message`.
inline constexpr platform::Fail<PanelPilot> fail;

}  // namespace panel
