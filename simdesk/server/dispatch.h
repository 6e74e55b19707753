// Answers the platform's requests that arrive over the socket by calling the platform the
// desktop gives the asking tool.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "platform/sim/wire.h"

namespace simdesk::server {

// The response (status included) to one platform request whose op byte has been read from `in`;
// none when `op` is not a platform operation. Arguments that do not decode, or bytes left after
// them, give an error response naming the operation.
std::optional<platform::sim::Writer> answerPlatformRequest(platform::Platform& platform,
                                                           platform::sim::Op op,
                                                           platform::sim::Reader& in);

// An error response for a wait, timer or advance longer than a day, negative or not a number
// ("wait of -1.000000 s"), else none.
std::optional<platform::sim::Writer> refuseDelay(std::string_view what, double seconds);

// An error response with this text.
platform::sim::Writer errorResponse(const std::string& message);

// "malformed copyAttribute request: truncated": the reader's first fault, or the extra bytes.
std::optional<platform::sim::Writer> rejectMalformed(platform::sim::Op op,
                                                     const platform::sim::Reader& in);

}  // namespace simdesk::server
