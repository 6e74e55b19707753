// The page of a trace (`simdesk trace DIR --html FILE`): one self-contained HTML file with the
// runs in time order across tools, each with its request at the start and its outcome at the
// end (a failed one with the screen as the run left it and the condition it was waiting for),
// each act with the picture taken before it (the acted element and point marked), the requests
// between acts folded with their counts, and a link to the first failure. No script, font or
// picture is fetched from anywhere.
#pragma once

#include <optional>
#include <string>

namespace simdesk::server {

// Writes the page of the trace in `dir` to `htmlFile`. Answers why it cannot, or none.
std::optional<std::string> writeTracePage(const std::string& dir, const std::string& htmlFile);

}  // namespace simdesk::server
