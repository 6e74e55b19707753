/*
 * Turns a platform request from the wire into a call on a platform, and the result back into a
 * response. `answerPlatformRequest` picks the operation, then `serve` decodes the arguments,
 * rejects a malformed request, asks `refusal` about the values and only then makes the call. The
 * operator's commands share the error helpers.
 */
#include "simdesk/server/dispatch.h"

#include <tuple>
#include <type_traits>

#include "platform/sim/codec.h"

namespace simdesk::server {

using platform::sim::Op;
using platform::sim::Reader;
using platform::sim::Status;
using platform::sim::Writer;

Writer errorResponse(const std::string& message) {
  Writer w(Status::Error);
  w.text(message);
  return w;
}

std::optional<Writer> refuseDelay(std::string_view what, double seconds) {
  constexpr double kMaxDelay = 86400;  // a day
  // Written as what is accepted, because a NaN fails both comparisons and so is refused. 0 and
  // 86400 pass; 86400.5 doesn't.
  if (seconds >= 0 && seconds <= kMaxDelay) return std::nullopt;
  return errorResponse(std::string(what) + " of " + std::to_string(seconds) + " s");
}

// Call this once all arguments have been read, or the unread ones count as bytes left over.
std::optional<Writer> rejectMalformed(Op op, const Reader& in) {
  if (in.ok() && in.atEnd()) return std::nullopt;
  std::string why = in.ok() ? "bytes left after the arguments" : in.error();
  return errorResponse("malformed " + platform::sim::opName(static_cast<uint8_t>(op)) +
                       " request: " + why);
}

namespace {

// What the desktop refuses of well-formed arguments, by operation (an error response); nothing by
// default.
template <class Operation, class... Args>
std::optional<Writer> refusal(Operation, const Args&...) {
  return std::nullopt;
}

// For a `Wait` this overload is chosen over the template above, which accepts everything.
std::optional<Writer> refusal(platform::sim::operation::Wait, double seconds) {
  return refuseDelay("wait", seconds);
}

std::optional<Writer> refusal(platform::sim::operation::PostMouse,
                              const std::vector<platform::MouseEvent>& events) {
  using platform::MouseType;
  // The whole batch is checked before any event is posted, so one unknown type refuses them all.
  for (const auto& event : events) {
    if (event.type != MouseType::LeftDown && event.type != MouseType::LeftUp &&
        event.type != MouseType::Moved)
      return errorResponse("unknown mouse event type " +
                           std::to_string(static_cast<int>(event.type)));
  }
  return std::nullopt;
}

// What the desktop answers when the platform has none where the operation answers a value.
std::string noAnswer(platform::sim::operation::PointerLocation) {
  return "the pointer position cannot be read";
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reads the operation's arguments, lets `call` answer them and writes its answer. A platform
// answer of none where the operation answers a value (the pointer that cannot be read) is an
// error response.
template <class Operation, class Call>
Writer serve(Reader& in, Call call) {
  auto args = platform::sim::readArguments<Operation>(in);
  if (auto bad = rejectMalformed(Operation::op, in)) return std::move(*bad);
  auto refused = std::apply([](const auto&... a) { return refusal(Operation{}, a...); }, args);
  if (refused) return std::move(*refused);
  using Answer = typename Operation::Answer;
  using Result = decltype(std::apply(call, args));
  if constexpr (std::is_void_v<Result>) {
    std::apply(call, args);
    // The call returns nothing, so a default `Answer` is sent to report success.
    return platform::sim::answer<Operation>(Answer{});
  } else if constexpr (IsOptional<Result>::value && !IsOptional<Answer>::value) {
    // Reached only when the wire answer cannot express none itself. `noAnswer` has an overload
    // just for `PointerLocation`; another such operation won't compile until it has its own text.
    auto result = std::apply(call, args);
    if (!result) return errorResponse(noAnswer(Operation{}));
    return platform::sim::answer<Operation>(*result);
  } else {
    return platform::sim::answer<Operation>(std::apply(call, args));
  }
}

}  // namespace

std::optional<Writer> answerPlatformRequest(platform::Platform& p, Op op, Reader& in) {
  switch (op) {
// Each row of the operation list becomes one case, calling the platform method the row names, so a
// new row is served without a change here.
#define SIMDESK_SERVE_OPERATION(op_, byte, name, role, service, method, ...) \
  case Op::op_:                                                              \
    return serve<platform::sim::operation::op_>(                             \
        in, [&](const auto&... args) { return p.method(args...); });
    PLATFORM_SIM_OPERATIONS(SIMDESK_SERVE_OPERATION)
#undef SIMDESK_SERVE_OPERATION
    default:
      return std::nullopt;
  }
}

}  // namespace simdesk::server
