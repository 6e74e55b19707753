#include "scope/mounts.h"

#include <fcntl.h>
#include <sys/statfs.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "scope/item_facts.h"

namespace scope {
namespace {

// mountinfo writes space, tab, newline and backslash in paths as a backslash and three octal
// digits.
std::string unescape(std::string_view field) {
  const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
        isOctal(field[i + 2]) && isOctal(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string_view> splitSpaces(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) fields.push_back(line.substr(i, j - i));
    i = j;
  }
  return fields;
}

template <typename T>
bool parseNumber(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::optional<MountEntry> parseLine(std::string_view line) {
  // id parent major:minor root mount-point options [optional fields...] - type source super-options
  const auto fields = splitSpaces(line);
  if (fields.size() < 7) return std::nullopt;
  MountEntry entry;
  if (!parseNumber(fields[0], entry.id) || !parseNumber(fields[1], entry.parentId)) {
    return std::nullopt;
  }
  const auto colon = fields[2].find(':');
  if (colon == std::string_view::npos || !parseNumber(fields[2].substr(0, colon), entry.major) ||
      !parseNumber(fields[2].substr(colon + 1), entry.minor)) {
    return std::nullopt;
  }
  entry.root = unescape(fields[3]);
  entry.mountPoint = unescape(fields[4]);
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  if (dash + 2 >= fields.size()) return std::nullopt;
  entry.fsType = unescape(fields[dash + 1]);
  entry.source = unescape(fields[dash + 2]);
  return entry;
}

// The type name of a file system known only by its statfs magic number; ext2, ext3 and ext4
// share one number.
std::string fsTypeOfMagic(long magic) {
  switch (static_cast<unsigned long>(magic)) {
    case 0xEF53:
      return "ext4";
    case 0x01021994:
      return "tmpfs";
    case 0x9123683E:
      return "btrfs";
    case 0x58465342:
      return "xfs";
    case 0x794C7630:
      return "overlay";
    default: {
      char name[24];
      std::snprintf(name, sizeof name, "0x%lx", static_cast<unsigned long>(magic));
      return name;
    }
  }
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (auto entry = parseLine(text.substr(start, end - start))) mounts.push_back(*entry);
    start = end + 1;
  }
  return mounts;
}

std::vector<MountEntry> readMountTable() {
  std::ifstream file("/proc/self/mountinfo");
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return parseMountInfo(text.str());
}

std::vector<MountEntry> withRootMount(std::vector<MountEntry> mounts) {
  const auto root = factsAt(AT_FDCWD, "/", Follow::none);
  if (!root) return mounts;
  const bool listed = std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& m) {
    return root->mountId ? m.id == *root->mountId
                         : m.major == root->major && m.minor == root->minor;
  });
  struct statfs fs {};
  if (listed || statfs("/", &fs) != 0) return mounts;
  MountEntry entry;
  entry.id = root->mountId.value_or(0);
  entry.major = root->major;
  entry.minor = root->minor;
  entry.root = "/";  // unknown; the part of the volume this process can reach starts here
  entry.mountPoint = "/";
  entry.fsType = fsTypeOfMagic(fs.f_type);
  entry.listed = false;
  mounts.push_back(entry);
  return mounts;
}

const MountEntry* findMountById(const std::vector<MountEntry>& mounts, std::uint64_t id) {
  for (const auto& m : mounts) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

std::vector<MountEntry> mountsOfDevice(const std::vector<MountEntry>& mounts, unsigned major,
                                       unsigned minor) {
  std::vector<MountEntry> found;
  for (const auto& m : mounts) {
    if (m.major == major && m.minor == minor) found.push_back(m);
  }
  std::stable_sort(found.begin(), found.end(), [](const MountEntry& a, const MountEntry& b) {
    const bool aWhole = a.root == "/";
    const bool bWhole = b.root == "/";
    if (aWhole != bWhole) return aWhole;
    return a.mountPoint.size() < b.mountPoint.size();
  });
  return found;
}

}  // namespace scope
