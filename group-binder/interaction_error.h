// The one failure type of group-binder: it carries the user-facing sentence unchanged to the
// entry point, which writes it to standard error.
#pragma once

#include "platform/failure.h"

namespace binder {

using InteractionError = platform::Failure<struct GroupBinder>;

// Ends the run with `message`.
inline constexpr platform::Fail<GroupBinder> fail;

}  // namespace binder
