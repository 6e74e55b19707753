// The simulated desktop's operations, one row each. Everything either end knows of an operation
// comes from its row: the op byte, its name (in the log, the trace and error texts), what the
// request is to the tool that makes it (its role, for the fault layer), the service it belongs
// to, the platform method that serves it, its answer and its arguments in the order they cross.
// `codec.h` encodes and decodes requests and answers from these types, on both ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

// What a request is to the tool: a check it reads the desktop with, an act on what the user sees
// (input, presses, value and focus writes), a preparation that changes nothing the user works
// with (activation, a messaging time-out, the pasteboard a paste borrows), or none of these (the
// connection, the clock and the trace, which no fault fails).
enum class Role : uint8_t { Check, Act, Prepare, Untracked };

enum class Service : uint8_t {
  Connection,
  Accessibility,
  Applications,
  Input,
  Pasteboard,
  Signatures,
  Clock,
  Trace,
  Operator,
};

// The answer of an operation that answers with its status alone.
struct Nothing {
  friend bool operator==(Nothing, Nothing) = default;
};

// The platform's operations. Columns: op, byte, name, role, service, the platform method that
// answers it, the answer, then the arguments.
#define PLATFORM_SIM_OPERATIONS(X)                                                                \
  X(IsProcessTrusted, 2, "isProcessTrusted", Check, Accessibility, isProcessTrusted, bool)        \
  X(SetMessagingTimeout, 3, "setMessagingTimeout", Prepare, Accessibility, setMessagingTimeout,   \
    AXError, Element, double)                                                                     \
  X(CopyAttribute, 4, "copyAttribute", Check, Accessibility, copyAttribute, AXResult<Value>,      \
    Element, std::string)                                                                         \
  X(CopyAttributes, 5, "copyAttributes", Check, Accessibility, copyAttributes,                    \
    AXResult<Value::List>, Element, std::vector<std::string>)                                     \
  /* Some writes only prepare (the fault layer tells them by the attribute). */                   \
  X(SetAttribute, 6, "setAttribute", Act, Accessibility, setAttribute, AXError, Element,          \
    std::string, Value)                                                                           \
  X(PerformAction, 7, "performAction", Act, Accessibility, performAction, AXError, Element,       \
    std::string)                                                                                  \
  X(ActionNames, 8, "actionNames", Check, Accessibility, actionNames,                             \
    AXResult<std::vector<std::string>>, Element)                                                  \
  X(ElementAtPosition, 9, "elementAtPosition", Check, Accessibility, elementAtPosition,           \
    AXResult<Element>, Element, Point)                                                            \
  X(RunningApplications, 10, "runningApplications", Check, Applications, runningApplications,     \
    std::vector<RunningApp>, std::string)                                                         \
  X(FrontmostApplication, 11, "frontmostApplication", Check, Applications, frontmostApplication,  \
    std::optional<RunningApp>)                                                                    \
  X(Application, 12, "application", Check, Applications, application, std::optional<RunningApp>,  \
    Pid)                                                                                          \
  X(Activate, 13, "activate", Prepare, Applications, activate, bool, Pid, uint32_t)               \
  X(Unhide, 14, "unhide", Prepare, Applications, unhide, bool, Pid)                               \
  X(YieldActivation, 15, "yieldActivation", Prepare, Applications, yieldActivation, bool, Pid,    \
    Pid)                                                                                          \
  X(ActivateFrom, 16, "activateFrom", Prepare, Applications, activateFrom, bool, Pid, Pid,        \
    uint32_t)                                                                                     \
  X(OpenWithArguments, 17, "openWithArguments", Prepare, Applications, openWithArguments,         \
    std::optional<std::string>, std::vector<std::string>)                                         \
  /* The events of one call cross in one request, so that the desktop posts all or none. */       \
  X(PostKey, 18, "postKey", Act, Input, postKeyEvents, bool, std::vector<KeyEvent>,               \
    std::optional<Pid>)                                                                           \
  /* Moving the pointer only prepares (the fault layer tells the events apart). */                \
  X(PostMouse, 19, "postMouse", Act, Input, postMouseEvents, bool, std::vector<MouseEvent>)       \
  /* A pointer that cannot be read is answered with an error. */                                  \
  X(PointerLocation, 20, "pointerLocation", Check, Input, pointerLocation, Point)                 \
  X(PasteboardChangeCount, 21, "pasteboardChangeCount", Check, Pasteboard, pasteboardChangeCount, \
    int64_t)                                                                                      \
  X(PasteboardItems, 22, "pasteboardItems", Check, Pasteboard, pasteboardItems,                   \
    std::vector<PasteboardItem>)                                                                  \
  X(ClearPasteboard, 23, "clearPasteboard", Prepare, Pasteboard, clearPasteboard, int64_t)        \
  X(WritePasteboard, 24, "writePasteboard", Prepare, Pasteboard, writePasteboard, bool,           \
    std::vector<PasteboardItem>)                                                                  \
  X(CheckSignature, 25, "checkSignature", Check, Signatures, checkSignature, int32_t, Pid,        \
    std::string)                                                                                  \
  X(Now, 26, "now", Untracked, Clock, now, double)                                                \
  X(Wait, 27, "wait", Untracked, Clock, wait, Nothing, double)                                    \
  X(CurrentApplication, 29, "currentApplication", Check, Applications, currentApplication,        \
    std::optional<RunningApp>)                                                                    \
  X(Note, 30, "note", Untracked, Trace, note, Nothing, platform::Note, std::string, int32_t)

// The connection's own operations, answered by the server itself. Columns as above, without a
// method.
#define PLATFORM_SIM_CONNECTION_OPERATIONS(X)                                             \
  /* The first request: the protocol version and the tool the connection speaks for. */   \
  X(Hello, 1, "hello", Untracked, Connection, uint32_t, uint32_t, std::string)            \
  /* Answers twice: once when the timer is set, once when the desktop clock passes it. */ \
  X(Timer, 28, "runAfter", Untracked, Clock, Nothing, double)

// Operator requests of the command-line front: what the user does, and what they look at. Their
// arguments and answers are the front's own. Columns: op, byte, name.
#define PLATFORM_SIM_OPERATOR_REQUESTS(X)                                                   \
  X(Dump, 64, "dump")                                                                       \
  X(Front, 65, "front")                                                                     \
  X(Copy, 66, "copy")                                                                       \
  X(Type, 67, "type")                                                                       \
  X(Pointer, 68, "pointer")                                                                 \
  X(Advance, 69, "advance")                                                                 \
  X(Quit, 70, "quit")                                                                       \
  X(Log, 71, "log")                                                                         \
  X(Counters, 72, "counters")                                                               \
  X(Stop, 73, "stop")                                                                       \
  X(Pasteboard, 74, "pasteboard")                                                           \
  /* Any other action of the user or the operator, by its command words; answers a text. */ \
  X(Act, 75, "act")

#define PLATFORM_SIM_OP_ENUMERATOR(op, byte, ...) op = byte,
enum class Op : uint8_t {
  PLATFORM_SIM_CONNECTION_OPERATIONS(PLATFORM_SIM_OP_ENUMERATOR)
      PLATFORM_SIM_OPERATIONS(PLATFORM_SIM_OP_ENUMERATOR)
          PLATFORM_SIM_OPERATOR_REQUESTS(PLATFORM_SIM_OP_ENUMERATOR)
};
#undef PLATFORM_SIM_OP_ENUMERATOR

// One type per operation with a codec (operation::CopyAttribute, ...): its row as constants and
// types.
namespace operation {
#define PLATFORM_SIM_OPERATION_TYPE(op_, byte, name_, role_, service_, AnswerType, ...) \
  struct op_ {                                                                          \
    static constexpr Op op = Op::op_;                                                   \
    static constexpr std::string_view name = name_;                                     \
    static constexpr Role role = Role::role_;                                           \
    static constexpr Service service = Service::service_;                               \
    using Answer = AnswerType;                                                          \
    using Arguments = std::tuple<__VA_ARGS__>;                                          \
  };
#define PLATFORM_SIM_PLATFORM_OPERATION_TYPE(op_, byte, name_, role_, service_, method, ...) \
  PLATFORM_SIM_OPERATION_TYPE(op_, byte, name_, role_, service_, __VA_ARGS__)
PLATFORM_SIM_OPERATIONS(PLATFORM_SIM_PLATFORM_OPERATION_TYPE)
PLATFORM_SIM_CONNECTION_OPERATIONS(PLATFORM_SIM_OPERATION_TYPE)
#undef PLATFORM_SIM_PLATFORM_OPERATION_TYPE
#undef PLATFORM_SIM_OPERATION_TYPE
}  // namespace operation

// What the table says of an op byte. An operation's name as the platform (or the operator) calls
// it: "copyAttribute", "dump", ...; "#200" for a number that names none.
struct OpRow {
  std::string_view name;  // empty for a number that names no operation
  Role role = Role::Untracked;
  Service service = Service::Connection;
};
OpRow rowOf(uint8_t op);
inline OpRow rowOf(Op op) {
  return rowOf(static_cast<uint8_t>(op));
}
std::string opName(uint8_t op);

}  // namespace platform::sim
