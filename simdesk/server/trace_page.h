// The page of a trace (`simdesk trace DIR --html FILE`): one self-contained HTML file with a
// timeline per tool, each act with the picture taken before it (the acted element and point
// marked), the requests between acts folded with their counts, and a run's outcome where it
// ended. No script, font or picture is fetched from anywhere.
#pragma once

#include <optional>
#include <string>

namespace simdesk::server {

// Writes the page of the trace in `dir` to `htmlFile`. Answers why it cannot, or none.
std::optional<std::string> writeTracePage(const std::string& dir, const std::string& htmlFile);

}  // namespace simdesk::server
