// How deep a property list nests, found from its bytes without building it. libplist recurses
// once per level of nesting (and a binary list may share or loop its containers), so bytes that
// nest deeper than a bundle's Info.plist ever does are refused before they are parsed.
#pragma once

#include <string_view>

namespace platform {

// True when the property list's bytes (XML or binary) nest no more than `most` levels deep and,
// when binary, its containers refer to objects no more than `references` times in all (the
// whole tree as the parser would build it, shared objects counted at each use). False for
// binary bytes whose layout cannot be followed.
bool nestsWithin(std::string_view bytes, int most, long references);

}  // namespace platform
