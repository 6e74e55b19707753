#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scope {

// Standard base64 (RFC 4648 alphabet), padded to a multiple of four, no line breaks.
std::string encodeBase64(std::string_view bytes);

// Strict decoding: only the alphabet, "=" padding at the end, a length that is a multiple of
// four. Anything else, a space or line break included, is refused.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace scope
