// What the verbs ask of the system, one implementation per system, chosen in CMake: on macOS
// the URL bookmark service, the volume-relative path lookup (/.vol) and renamex_np
// (scope/mac/); elsewhere records of our own with lookups by path, handle or search, and
// renameat2 (linux_scope.cpp, move_exclusive.cpp). The verbs' text forms and exit statuses are
// the same on both (scope_keeper.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scope/identity_text.h"
#include "scope/locate.h"  // LookupOptions

namespace scope {

// Bookmark data of the item a path names (as given: relative to the working directory, no tilde
// expansion); none when the system refuses (the item does not exist).
std::optional<std::string> createBookmarkData(std::string_view operand);

// The current path of a bookmarked item, without user interface and without mounting a volume;
// none when it cannot be found.
std::optional<std::string> resolveBookmarkData(std::string_view data, const LookupOptions& options);

// The current path of the item with this volume number and file number; none when it cannot be
// reached.
std::optional<std::string> pathOfIdentity(const FileIdentity& identity,
                                          const LookupOptions& options);

}  // namespace scope
