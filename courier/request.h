// The request the host writes to standard input, and its decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace courier {

struct Request {
  std::string provider;
  std::string bundle;
  std::string root;
  std::string project;
  std::string projectId;
  std::string action;
  std::optional<std::string> title;
  std::optional<std::string> external;
  std::optional<std::string> message;
  std::optional<std::string> marker;
};

// Decodes one JSON object. The six required members must be texts; the optional ones may be
// absent or null; other members are ignored. Throws a Step carrying the decoder's description.
Request decodeRequest(std::string_view json);

}  // namespace courier
