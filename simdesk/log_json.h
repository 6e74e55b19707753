// A log entry as JSON, for the desktop's own files: the log (`Log::json`) and the trace.
#pragma once

#include <nlohmann/json.hpp>

#include "simdesk/log.h"

namespace simdesk {

// One entry as a JSON object, as in Log::json. Names and keys come from scenes and tools:
// dump it with `error_handler_t::replace`, so that any text that is not UTF-8 is replaced.
nlohmann::json entryJson(const LogEntry& e);

}  // namespace simdesk
