#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scope/item_facts.h"
#include "scope/volume_identity.h"

namespace scope {

// What a bookmark remembers of an item: enough to find it again after it was renamed or moved
// within its volume, and to tell it apart from another item that later takes its place.
struct BookmarkRecord {
  std::string path;  // absolute, as made from the operand at creation
  VolumeIdentity volume;
  std::string fsType;
  std::uint64_t mountId = 0;  // mountinfo's id; valid only within one boot
  std::uint64_t device = 0;   // st_dev at creation; a hint only, it changes across reboots
  std::uint64_t inode = 0;
  std::uint32_t fileType = 0;
  std::optional<BirthTime> birth;
  std::optional<FileHandle> handle;
  bool operator==(const BookmarkRecord&) const = default;
};

// Version 2 layout, integers little-endian:
//   "CSKB", version byte 2, u32 length of the fields that follow, then the fields, each: tag
//   byte, u32 length, value. A record whose fields do not fill exactly the declared length is
//   refused (version 1, without it, is not read).
//   1 path       UTF-8 bytes
//   2 volume     kind byte (1 uuid of 1 to 16 bytes, 2 mount key, 3 device key), then its bytes
//   3 fs type    bytes
//   4 file       u64 device, u64 inode, u32 file type
//   5 mount      u64 mount id
//   6 birth      i64 seconds, u32 nanoseconds          (optional)
//   7 handle     i32 handle type, then the handle bytes (optional)
// Fields 1 to 5 are required; a tag appears at most once; nothing else is allowed.
std::string encodeRecord(const BookmarkRecord& record);
std::optional<BookmarkRecord> decodeRecord(std::string_view bytes);

}  // namespace scope
