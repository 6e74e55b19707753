#include "platform/text.h"

#include "platform/system_calls.h"

#include <utf8proc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Decodes one UTF-8 sequence at `i`; answers U+FFFD for a malformed one and moves past it.
char32_t decode(std::string_view s, size_t& i) {
  utf8proc_int32_t cp = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()) + i,
                            static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  if (n <= 0) {
    i += 1;
    return 0xFFFD;
  }
  i += static_cast<size_t>(n);
  return static_cast<char32_t>(cp);
}

bool inExtra(char32_t c, std::u32string_view extra) {
  return extra.find(c) != std::u32string_view::npos;
}

}  // namespace

std::optional<size_t> firstNonUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = -1;
    auto n = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0 || cp < 0) return i;
    i += static_cast<size_t>(n);
  }
  return std::nullopt;
}

bool isValidUtf8(std::string_view text) {
  return !firstNonUtf8(text);
}

std::string shortened(std::string text, size_t most) {
  if (text.size() <= most) return text;
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "…";
}

bool isWhiteSpaceOrNewline(char32_t c) {
  // One table, not a category test: exactly these 26 code points.
  static constexpr char32_t kSet[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085,
                                      0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                      0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x200B,
                                      0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t member : kSet)
    if (member == c) return true;
  return false;
}

std::string trim(std::string_view utf8, std::u32string_view extra) {
  auto trimmed = [&](char32_t c) { return isWhiteSpaceOrNewline(c) || inExtra(c, extra); };
  size_t start = 0;
  while (start < utf8.size()) {
    size_t next = start;
    if (!trimmed(decode(utf8, next))) break;
    start = next;
  }
  size_t end = start;  // one past the last kept character
  for (size_t i = start; i < utf8.size();) {
    char32_t c = decode(utf8, i);
    if (!trimmed(c)) end = i;
  }
  return std::string(utf8.substr(start, end - start));
}

std::vector<std::string> splitAtWhiteSpace(std::string_view utf8) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t i = 0; i < utf8.size();) {
    size_t at = i;
    if (!isWhiteSpaceOrNewline(decode(utf8, i))) continue;
    if (at > start) pieces.emplace_back(utf8.substr(start, at - start));
    start = i;
  }
  if (start < utf8.size()) pieces.emplace_back(utf8.substr(start));
  return pieces;
}

std::string nfc(std::string_view utf8) {
  utf8proc_uint8_t* out = nullptr;
  auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                        static_cast<utf8proc_ssize_t>(utf8.size()), &out,
                        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (n < 0) return std::string(utf8);
  std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  free(out);
  return result;
}

std::optional<std::string> randomUuid() {
  unsigned char b[16];
  if (!sys::randomBytes(b, sizeof b)) return std::nullopt;
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

}  // namespace platform
