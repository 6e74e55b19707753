#include "platform/bundle.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/plist_nesting.h"

namespace platform {
namespace {

// The bytes of a regular file of at most kLargestInfoPlist bytes; none for anything else. The
// file is opened without blocking, so a FIFO or a device in its place is refused, not waited on.
std::optional<std::string> smallRegularFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestInfoPlist) {
    close(fd);
    return std::nullopt;
  }
  // One byte more than its size tells a file that grew while it was read.
  std::string bytes(static_cast<size_t>(info.st_size) + 1, '\0');
  size_t have = 0;
  bool failed = false;
  while (have < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed = true;
      break;
    }
    have += static_cast<size_t>(got);
  }
  close(fd);
  if (failed || have == bytes.size()) return std::nullopt;
  bytes.resize(have);
  return bytes;
}

}  // namespace

std::optional<std::string> bundleIdentifier(const std::string& path) {
  // A NUL byte would cut the path short at the C call and read another file.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  const auto bytes = smallRegularFile(path + "/Contents/Info.plist");
  if (!bytes) return std::nullopt;
  return bundleIdentifierInInfoPlist(*bytes);
}

std::optional<std::string> bundleIdentifierInInfoPlist(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kLargestInfoPlist) return std::nullopt;
  if (!nestsWithin(bytes, kDeepestInfoPlist, kInfoPlistReferences)) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  std::optional<std::string> result;
  if (plist_get_node_type(root) == PLIST_DICT) {
    plist_t item = plist_dict_get_item(root, "CFBundleIdentifier");
    if (item && plist_get_node_type(item) == PLIST_STRING) {
      // Read with its length: a text holding a NUL byte names no bundle (and the copying reader
      // asserts on it).
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(item, &length);
      if (text && length > 0 && std::strlen(text) == length) result = std::string(text, length);
    }
  }
  plist_free(root);
  return result;
}

std::string standardizePath(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    std::string base = getcwd(cwd, sizeof cwd) ? cwd : "/";
    absolute = base + "/" + absolute;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < absolute.size()) {
    size_t j = absolute.find('/', i);
    if (j == std::string::npos) j = absolute.size();
    std::string part = absolute.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string lastPathComponent(const std::string& path) {
  std::string trimmed = withoutTrailingSlashes(path);
  if (trimmed == "/") return trimmed;
  return trimmed.substr(trimmed.rfind('/') + 1);
}

std::optional<std::string> canonicalPath(const std::string& path) {
  // A NUL byte (a decoded "%00") would cut the path short at the C call.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  free(resolved);
  return out;
}

namespace {
bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string fileUrl(const std::string& absolutePath, bool directory) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : absolutePath) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (directory && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

std::optional<std::string> pathOfFileUrl(const std::string& url) {
  std::string rest;
  if (url.rfind("file://localhost/", 0) == 0) {
    rest = url.substr(16);
  } else if (url.rfind("file:///", 0) == 0) {
    rest = url.substr(7);
  } else {
    return std::nullopt;
  }
  auto out = percentDecoded(rest, StrayPercent::Refuse);
  if (out && out->size() > 1 && out->back() == '/') out->pop_back();
  return out;
}

std::optional<std::string> percentDecoded(const std::string& text, StrayPercent stray) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int hi = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int lo = hi >= 0 ? hexDigit(text[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (stray == StrayPercent::Keep) {
      out += '%';
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace platform
