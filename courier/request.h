// The request the host writes to standard input, and its decoding.
#pragma once

#include <iosfwd>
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

// The most read from standard input, and the deepest nesting of arrays and objects a request
// may have: a request is a few texts, and neither bound is near it.
inline constexpr size_t kMostRequestBytes = 16u << 20;
inline constexpr int kMostRequestDepth = 64;

// Standard input read to its end, but not on once it holds more than kMostRequestBytes: what is
// read then is refused as too long, and an input that never ends does not hold up the run.
std::string readRequestInput(std::istream& in);

// Standard input read to its end, refused (as a request that cannot be decoded) once it holds
// more than kMostRequestBytes.
std::string readRequestText(std::istream& in);

// Decodes one JSON object. The six required members must be texts; the optional ones may be
// absent or null; other members are ignored. Throws a Step carrying the decoder's description.
Request decodeRequest(std::string_view json);

}  // namespace courier
