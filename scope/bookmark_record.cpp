#include "scope/bookmark_record.h"

#include <bitset>
#include <climits>

namespace scope {
namespace {

constexpr std::string_view kMagic = "CSKB";
constexpr std::uint8_t kVersion = 2;
constexpr std::size_t kMaxHandleBytes = 128;

enum Tag : std::uint8_t {
  kPath = 1,
  kVolume = 2,
  kFsType = 3,
  kFile = 4,
  kMount = 5,
  kBirth = 6,
  kHandle = 7,
  kLastTag = 7,
};

void putInt(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

void putField(std::string& out, Tag tag, std::string_view value) {
  out += static_cast<char>(tag);
  putInt(out, value.size(), 4);
  out += value;
}

// Reads little-endian integers from a field value, remembering whether it ran short.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t take(int count) {
    if (bytes_.size() < static_cast<std::size_t>(count)) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[i])) << (8 * i);
    }
    bytes_.remove_prefix(count);
    return value;
  }
  std::string_view rest() {
    auto r = bytes_;
    bytes_ = {};
    return r;
  }
  bool done() const { return ok_ && bytes_.empty(); }

 private:
  std::string_view bytes_;
  bool ok_ = true;
};

bool validPath(std::string_view path) {
  return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos &&
         path.size() < PATH_MAX;
}

bool readField(Tag tag, std::string_view value, BookmarkRecord& record) {
  Reader r(value);
  switch (tag) {
    case kPath:
      record.path = std::string(r.rest());
      return validPath(record.path);
    case kVolume: {
      const auto kind = r.take(1);
      record.volume.bytes = std::string(r.rest());
      if (kind == static_cast<std::uint8_t>(VolumeIdentity::Kind::uuid)) {
        record.volume.kind = VolumeIdentity::Kind::uuid;
        // The kernel reports up to 16 bytes; some file systems have shorter ones.
        return !record.volume.bytes.empty() && record.volume.bytes.size() <= 16;
      }
      if (kind == static_cast<std::uint8_t>(VolumeIdentity::Kind::deviceKey)) {
        record.volume.kind = VolumeIdentity::Kind::deviceKey;
        return !record.volume.bytes.empty();
      }
      record.volume.kind = VolumeIdentity::Kind::mountKey;
      return kind == static_cast<std::uint8_t>(VolumeIdentity::Kind::mountKey) &&
             !record.volume.bytes.empty();
    }
    case kFsType:
      record.fsType = std::string(r.rest());
      return !record.fsType.empty();
    case kFile:
      record.device = r.take(8);
      record.inode = r.take(8);
      record.fileType = static_cast<std::uint32_t>(r.take(4));
      return r.done();
    case kMount:
      record.mountId = r.take(8);
      return r.done();
    case kBirth: {
      BirthTime birth;
      birth.seconds = static_cast<std::int64_t>(r.take(8));
      birth.nanoseconds = static_cast<std::uint32_t>(r.take(4));
      record.birth = birth;
      return r.done() && birth.nanoseconds < 1'000'000'000;
    }
    case kHandle: {
      FileHandle handle;
      handle.type = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.take(4)));
      handle.bytes = std::string(r.rest());
      record.handle = handle;
      return !handle.bytes.empty() && handle.bytes.size() <= kMaxHandleBytes;
    }
  }
  return false;
}

}  // namespace

std::string encodeRecord(const BookmarkRecord& record) {
  std::string out;
  putField(out, kPath, record.path);
  std::string volume(1, static_cast<char>(record.volume.kind));
  volume += record.volume.bytes;
  putField(out, kVolume, volume);
  putField(out, kFsType, record.fsType);
  std::string file;
  putInt(file, record.device, 8);
  putInt(file, record.inode, 8);
  putInt(file, record.fileType, 4);
  putField(out, kFile, file);
  std::string mount;
  putInt(mount, record.mountId, 8);
  putField(out, kMount, mount);
  if (record.birth) {
    std::string birth;
    putInt(birth, static_cast<std::uint64_t>(record.birth->seconds), 8);
    putInt(birth, record.birth->nanoseconds, 4);
    putField(out, kBirth, birth);
  }
  if (record.handle) {
    std::string handle;
    putInt(handle, static_cast<std::uint32_t>(record.handle->type), 4);
    handle += record.handle->bytes;
    putField(out, kHandle, handle);
  }
  std::string header(kMagic);
  header += static_cast<char>(kVersion);
  putInt(header, out.size(), 4);
  return header + out;
}

std::optional<BookmarkRecord> decodeRecord(std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  bytes.remove_prefix(kMagic.size());
  if (bytes.empty() || static_cast<std::uint8_t>(bytes.front()) != kVersion) return std::nullopt;
  bytes.remove_prefix(1);
  // The header declares the length of the fields: a record cut short at a field's end (its
  // birth time and handle gone) is not taken for a record that never had them.
  Reader declared(bytes.substr(0, 4));
  const auto length = declared.take(4);
  if (!declared.done()) return std::nullopt;
  bytes.remove_prefix(4);
  if (length != bytes.size()) return std::nullopt;

  BookmarkRecord record;
  std::bitset<kLastTag + 1> seen;
  while (!bytes.empty()) {
    Reader header(bytes.substr(0, 5));
    const auto tag = header.take(1);
    const auto length = header.take(4);
    if (!header.done() || tag == 0 || tag > kLastTag || seen[tag]) return std::nullopt;
    bytes.remove_prefix(5);
    if (length > bytes.size()) return std::nullopt;
    if (!readField(static_cast<Tag>(tag), bytes.substr(0, length), record)) return std::nullopt;
    seen[tag] = true;
    bytes.remove_prefix(length);
  }
  for (Tag required : {kPath, kVolume, kFsType, kFile, kMount}) {
    if (!seen[required]) return std::nullopt;
  }
  return record;
}

}  // namespace scope
