// Bookmarks on macOS: the URL bookmark service's own data. Created with no options (not
// security-scoped, not minimal, not read-only), no resource values and no base URL; resolved
// without user interface and without mounting a volume, the staleness flag left unread.
#include "platform/mac/frameworks.h"
#include "scope/system_scope.h"

namespace scope {

std::optional<std::string> createBookmarkData(std::string_view operand) {
  @autoreleasepool {
    if (operand.empty()) return std::nullopt;  // names no item
    NSString* path = [NSString stringWithUTF8String:std::string(operand).c_str()];
    if (path == nil) return std::nullopt;
    // A relative path is taken from the working directory, a tilde as it is.
    NSURL* url = [NSURL fileURLWithPath:path];
    NSError* error = nil;
    NSData* data = [url bookmarkDataWithOptions:0
                 includingResourceValuesForKeys:nil
                                  relativeToURL:nil
                                          error:&error];
    if (data == nil) return std::nullopt;
    return std::string(static_cast<const char*>(data.bytes), static_cast<size_t>(data.length));
  }
}

std::optional<std::string> resolveBookmarkData(std::string_view data, const LookupOptions&) {
  @autoreleasepool {
    NSData* bytes = [NSData dataWithBytes:data.data() length:data.size()];
    NSError* error = nil;
    NSURL* url = [NSURL URLByResolvingBookmarkData:bytes
                                           options:NSURLBookmarkResolutionWithoutUI |
                                                   NSURLBookmarkResolutionWithoutMounting
                                     relativeToURL:nil
                               bookmarkDataIsStale:nil
                                             error:&error];
    if (url == nil || !url.isFileURL) return std::nullopt;
    NSString* path = url.path;  // percent escapes decoded, no trailing slash
    if (path == nil || path.UTF8String == nullptr) return std::nullopt;
    return std::string(path.UTF8String);
  }
}

}  // namespace scope
