// scope-keeper's readers of outside text (bookmark records and their base64, file identities,
// the mount table), and the lookups a decoded record or identity drives on this machine's file
// system. Besides the input read as a record, a record of a real folder made at start-up is
// changed at the places the input names (pairs of bytes: where, what), so that most inputs are
// records that decode and send the lookups by path, by handle and by search.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scope/base64.h"
#include "scope/bookmark_record.h"
#include "scope/identity_text.h"
#include "scope/locate.h"
#include "scope/mounts.h"

namespace {

namespace fs = std::filesystem;

// A small tree in a temporary folder and the record of one folder in it.
const std::string& baseRecord() {
  static const std::string record = [] {
    const fs::path root = fs::temp_directory_path() / ("scope-fuzz-" + std::to_string(getpid()));
    fs::create_directories(root / "a/b/item");
    fs::create_directories(root / "c");
    auto made = scope::makeBookmark((root / "a/b/item").string());
    return made ? scope::encodeRecord(*made) : std::string();
  }();
  return record;
}

// A found path is absolute, plain (no ".", ".." or repeated slash) and names the recorded item.
void expectTheItem(const std::optional<scope::Located>& found, std::uint64_t inode) {
  if (!found) return;
  const std::string& path = found->path;
  if (path.empty() || path[0] != '/' || path.find("//") != std::string::npos ||
      path.find("/./") != std::string::npos || path.find("/../") != std::string::npos)
    std::abort();
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || info.st_ino != inode) std::abort();
}

void lookUp(const scope::BookmarkRecord& record) {
  scope::LookupOptions options;
  options.bound.maxEntries = 2000;
  options.bound.maxTime = std::chrono::milliseconds(200);
  expectTheItem(scope::resolveBookmark(record, options), record.inode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = scope::decodeBase64(text)) {
    if (scope::decodeBase64(scope::encodeBase64(*bytes)) != bytes) std::abort();
  }
  if (auto record = scope::decodeRecord(text)) {
    // What was read is written back as a record that reads the same.
    auto again = scope::decodeRecord(scope::encodeRecord(*record));
    if (!again || scope::encodeRecord(*again) != scope::encodeRecord(*record)) std::abort();
    lookUp(*record);
  }
  if (std::string changed = baseRecord(); !changed.empty()) {
    for (size_t i = 0; i + 1 < size; i += 2) changed[data[i] % changed.size()] = data[i + 1];
    if (auto record = scope::decodeRecord(changed)) lookUp(*record);
  }
  if (auto identity = scope::parseFileIdentity(text)) {
    scope::LookupOptions options;
    options.bound.maxEntries = 2000;
    options.bound.maxTime = std::chrono::milliseconds(200);
    expectTheItem(scope::locateIdentity(*identity, options), identity->file);
  }
  scope::parseMountInfo(text);
  return 0;
}
