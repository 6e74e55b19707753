// Info.plist reading and the path and URL helpers, with the properties they promise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (auto id = platform::bundleIdentifierInInfoPlist(text)) {
    if (id->empty() || id->find('\0') != std::string::npos) std::abort();
  }
  std::string path = "/" + text;
  std::string standard = platform::standardizePath(path);
  if (standard.empty() || standard[0] != '/' || platform::standardizePath(standard) != standard)
    std::abort();
  if (auto decoded = platform::pathOfFileUrl(text); decoded && !decoded->ends_with('/')) {
    // A path comes back from its own URL unchanged (one trailing slash is the URL's own).
    auto again = platform::pathOfFileUrl(platform::fileUrl(*decoded, false));
    if (!again || *again != *decoded) std::abort();
  }
  platform::canonicalPath(text);
  return 0;
}
