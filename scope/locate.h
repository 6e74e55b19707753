#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scope/bookmark_record.h"
#include "scope/identity_text.h"
#include "scope/item_search.h"

namespace scope {

struct LookupOptions {
  // Whether to try open_by_handle_at at all; the kernel still refuses it without
  // CAP_DAC_READ_SEARCH. False behaves as a process without that capability.
  bool mayOpenByHandle = true;
  SearchBound bound;
  Clock clock = [] { return std::chrono::steady_clock::now(); };
};

// How an item was found, so callers and tests can tell the lookups apart.
enum class Route { recordedPath, fileHandle, search };

struct Located {
  std::string path;
  Route route;
};

// The absolute form of an operand: relative to `workingDirectory` unless it starts with "/";
// empty and "." pieces and a trailing "/" dropped, ".." kept (a folder reached through a symbolic
// link has another parent than the text shows). No tilde expansion.
std::string absoluteFromOperand(std::string_view operand, std::string_view workingDirectory);

// Records the item that `operand` names (symbolic links followed); none when it does not exist
// or its volume is not in the mount table.
std::optional<BookmarkRecord> makeBookmark(std::string_view operand);

// Finds the recorded item: at its recorded path when that still leads to the same item, else by
// its handle where permitted, else by a bounded search of its volume, the old path's parents
// first. Answers the item's real path (no link, "." or ".." in it). None when the item is gone or
// the bound was reached.
std::optional<Located> resolveBookmark(const BookmarkRecord& record, const LookupOptions& options);

// The current path of the item with this volume (st_dev) and file (st_ino) number: on ext2/3/4
// with the capability, an inode-only handle opens it at once; elsewhere a bounded search of the
// device's mounts.
std::optional<Located> locateIdentity(const FileIdentity& identity, const LookupOptions& options);

}  // namespace scope
