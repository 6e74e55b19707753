#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace scope {

// A file identity as the host writes it: volume number, "/", file number.
struct FileIdentity {
  std::uint64_t volume = 0;  // st_dev of an item on the volume
  std::uint64_t file = 0;    // st_ino of the item
  bool operator==(const FileIdentity&) const = default;
};

// Splits at every "/", dropping empty pieces; exactly two pieces, each an unsigned 64-bit
// decimal with an optional "+", or "-" followed only by zeros.
std::optional<FileIdentity> parseFileIdentity(std::string_view text);

std::optional<std::uint64_t> parseUnsigned64(std::string_view piece);

}  // namespace scope
