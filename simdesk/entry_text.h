// How a log entry reads to a person, shared by `simdesk log` and the trace page: answer codes by
// name (an absent attribute or a count is no failure), keys with their modifiers, mouse events,
// pasteboard types, and texts as the UTF-8 they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace simdesk {

// The operations that are requests to an application's accessibility (they answer an AXError).
inline constexpr std::string_view kAccessibilityRequests[] = {
    "copyAttribute", "copyAttributes",    "setAttribute",       "performAction",
    "actionNames",   "elementAtPosition", "setMessagingTimeout"};

struct AnswerText {
  std::string text;     // "ok", "absent (-25205)", "2 running", "refused (1)", ...
  bool failed = false;  // a request that did not do what it asked
};

// The answer of an entry of this operation with this code. Accessibility requests answer a
// code (-25205 and -25212 say the attribute is absent or has no value: no failure), the
// application listing a count, the other services 0 or 1, a run's end its status.
AnswerText answerOf(std::string_view op, int32_t code);

// A posted key's detail as logged ("9 down flags=0x100000 to=101") as a person names it
// ("Command-V down, to 101"); a typed text as "type "…"".
std::string keyText(std::string_view detail);

// A posted mouse event's detail as logged ("1 10,20") as "left down at 10,20".
std::string mouseText(std::string_view detail);

// A pasteboard type by its short name ("text" for public.utf8-plain-text, "transient" for the
// transient marker), others as they are.
std::string pasteboardTypeName(std::string_view type);

// A text in quotes, as it reads when it is UTF-8; control bytes, quotes, backslashes and bytes
// that are no UTF-8 as \xNN.
std::string shownText(std::string_view data);

// A write that prepares the application for the tool rather than acting on what the user sees
// (the attach's AXManualAccessibility and AXEnhancedUserInterface on the application element).
bool isSetupWrite(std::string_view op, std::string_view name, uint64_t node);

}  // namespace simdesk
