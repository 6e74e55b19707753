// agent-courier: one JSON request on standard input, one action in the client, one result.
#pragma once

#include <iosfwd>

#include "courier/actions.h"
#include "platform/platform.h"

namespace courier {

// Exit statuses: 0 done; 2 failed; 3 failed after the message may have been sent.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 2;
inline constexpr int kFailedAfterSend = 3;

int run(platform::Platform& desktop, std::istream& in, std::ostream& out, std::ostream& err);
// The same run with the dispatched operations taken from `actions`.
int run(platform::Platform& desktop, std::istream& in, std::ostream& out, std::ostream& err,
        const Actions& actions);

}  // namespace courier
