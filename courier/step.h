// The one failure type of agent-courier: it carries the user-facing message unchanged to the
// entry point, which writes it to standard error.
#pragma once

#include "platform/failure.h"

namespace courier {

using Step = platform::Failure<struct AgentCourier>;

// Ends the current task with `message`.
inline constexpr platform::Fail<AgentCourier> fail;

}  // namespace courier
