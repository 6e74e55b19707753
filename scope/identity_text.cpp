/*
 * Turns identity text into numbers: parseFileIdentity cuts it into pieces and hands both to
 * parseUnsigned64, and a failure in either rejects the whole text.
 */
#include "scope/identity_text.h"

#include <limits>
#include <vector>

namespace scope {

std::optional<std::uint64_t> parseUnsigned64(std::string_view piece) {
  bool negative = false;
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  if (piece.empty()) return std::nullopt;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With value
    // 1844674407370955161, digit 5 still fits and gives the maximum 18446744073709551615; digit 6
    // lowers the limit to 1844674407370955160 and is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (negative && value != 0) return std::nullopt;
  return value;
}

std::optional<FileIdentity> parseFileIdentity(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    // "/5//7/" yields just "5" and "7".
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (pieces.size() != 2) return std::nullopt;
  const auto volume = parseUnsigned64(pieces[0]);
  const auto file = parseUnsigned64(pieces[1]);
  if (!volume || !file) return std::nullopt;
  return FileIdentity{*volume, *file};
}

}  // namespace scope
