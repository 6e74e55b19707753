// scope-keeper's readers of outside text: bookmark records and their base64, file identities,
// the mount table.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scope/base64.h"
#include "scope/bookmark_record.h"
#include "scope/identity_text.h"
#include "scope/mounts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = scope::decodeBase64(text)) {
    if (scope::decodeBase64(scope::encodeBase64(*bytes)) != bytes) std::abort();
  }
  if (auto record = scope::decodeRecord(text)) {
    // What was read is written back as a record that reads the same.
    auto again = scope::decodeRecord(scope::encodeRecord(*record));
    if (!again || scope::encodeRecord(*again) != scope::encodeRecord(*record)) std::abort();
  }
  scope::parseFileIdentity(text);
  scope::parseMountInfo(text);
  return 0;
}
