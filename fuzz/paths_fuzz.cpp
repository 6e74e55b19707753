// Info.plist reading and the path and URL helpers, with the properties they promise.
//
// The Info.plist reader gets the input expanded: pieces split at 0xFF bytes, and a piece whose
// first byte is 0xE0 or more stands for the rest of it repeated (byte - 0xDF) * 8192 times. A
// few hundred bytes so make a file of megabytes nested 200,000 deep, which the reader must
// refuse without exhausting its stack or its memory.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/bundle.h"

namespace {

std::string expanded(std::string_view input) {
  constexpr size_t kLongest = platform::kLargestInfoPlist + (1 << 20);  // past the bound too
  std::string out;
  while (!input.empty() && out.size() <= kLongest) {
    const size_t end = input.find('\xFF');
    std::string_view piece = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    const auto first = piece.empty() ? 0u : static_cast<unsigned char>(piece.front());
    if (first < 0xE0) {
      out += piece;
      continue;
    }
    piece.remove_prefix(1);
    for (size_t n = (first - 0xDF) * size_t{8192};
         n > 0 && !piece.empty() && out.size() <= kLongest; --n)
      out += piece;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (auto id = platform::bundleIdentifierInInfoPlist(expanded(text))) {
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
