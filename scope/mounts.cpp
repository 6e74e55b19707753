#include "scope/mounts.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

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
  if (!parseNumber(fields[0], entry.id)) return std::nullopt;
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
