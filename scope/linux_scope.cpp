// The verbs' lookups on Linux: bookmarks are records of our own (bookmark_record.h), found
// again by path, file handle or a bounded search (locate.h).
#include "scope/bookmark_record.h"
#include "scope/locate.h"
#include "scope/system_scope.h"

namespace scope {

std::optional<std::string> createBookmarkData(std::string_view operand) {
  const auto record = makeBookmark(operand);
  if (!record) return std::nullopt;
  return encodeRecord(*record);
}

std::optional<std::string> resolveBookmarkData(std::string_view data,
                                               const LookupOptions& options) {
  const auto record = decodeRecord(data);
  if (!record) return std::nullopt;
  const auto found = resolveBookmark(*record, options);
  if (!found) return std::nullopt;
  return found->path;
}

std::optional<std::string> pathOfIdentity(const FileIdentity& identity,
                                          const LookupOptions& options) {
  const auto found = locateIdentity(identity, options);
  if (!found) return std::nullopt;
  return found->path;
}

}  // namespace scope
