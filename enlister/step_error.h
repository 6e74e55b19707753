// The one failure type of folder-enlister: it carries the user-facing message unchanged to the
// entry point, which writes it to standard error. The first failure ends the run.
#pragma once

#include "platform/failure.h"

namespace enlister {

using StepError = platform::Failure<struct FolderEnlister>;

// Ends the run with `message`.
inline constexpr platform::Fail<FolderEnlister> fail;

}  // namespace enlister
