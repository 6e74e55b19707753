// Text helpers the tools share: UTF-8 validity, the desktop's white-space set, trimming, NFC,
// random UUIDs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Well-formed UTF-8 (no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing past U+10FFFF): text the desktop's strings can hold. An argument that is not is
// refused before anything is typed, written or shown with it.
bool isValidUtf8(std::string_view text);

// The first byte at which `text` stops being well-formed UTF-8; none when all of it is.
std::optional<size_t> firstNonUtf8(std::string_view text);

// At most `most` bytes of `text`, cut at a character and ended with "…" when it was longer.
std::string shortened(std::string text, size_t most);

// The desktop's "white space and line breaks" set (Unicode White_Space plus U+200B).
bool isWhiteSpaceOrNewline(char32_t c);

// Trims, at both ends only, every character of the white-space set and the extra characters.
std::string trim(std::string_view utf8, std::u32string_view extra = {});

// The pieces between characters of the white-space set, empty pieces left out.
std::vector<std::string> splitAtWhiteSpace(std::string_view utf8);

// Canonical composition (NFC); invalid UTF-8 comes back unchanged.
std::string nfc(std::string_view utf8);

// A random version-4 UUID in upper-case hexadecimal with hyphens, from the kernel's
// cryptographic source; none when that source refuses (a sandbox may deny it), so that the
// caller reports it rather than the process (perhaps the host, for an addon) being ended.
std::optional<std::string> randomUuid();

}  // namespace platform
