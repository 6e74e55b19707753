// The trace of runs on a desktop: every log entry as it is recorded, one JSON line each in
// DIR/trace.jsonl, and before each act of a tool a picture of the screen with the acted element
// and point marked, in DIR/pictures/. Written as it goes, so a run that ends badly leaves its
// trace; `simdesk trace DIR --html FILE` makes a page of it.
#pragma once

#include <optional>
#include <string>

#include "simdesk/desktop.h"
#include "simdesk/picture.h"

namespace simdesk {

// What an act is marked with on its picture: the element an action or value write goes to, or
// the focused element of the app a key goes to; the point of a mouse event.
Mark markOf(const LogEntry& act, const Screen& before);

// Starts tracing `desk` into `dir` (made when missing; a trace already there is replaced) until
// `desk.watch({})`. Answers why it cannot, or none.
std::optional<std::string> traceInto(Desktop& desk, const std::string& dir);

}  // namespace simdesk
