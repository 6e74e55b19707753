// Application bundles are real folders on disk: X.app/Contents/Info.plist names the bundle.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What an Info.plist may be: far beyond any bundle's, well within what is safe to parse.
inline constexpr long kLargestInfoPlist = 4L << 20;     // bytes
inline constexpr int kDeepestInfoPlist = 64;            // levels of nesting
inline constexpr long kInfoPlistReferences = 1L << 18;  // a binary list's references, in all

// The CFBundleIdentifier of the bundle at `path`; none when the bundle cannot be read or has
// no identifier (or the path holds a NUL byte). Contents/Info.plist is read only when it is a
// regular file (after links) within the bounds above.
std::optional<std::string> bundleIdentifier(const std::string& path);
// The CFBundleIdentifier of an Info.plist's bytes (XML or binary); none when it has none or
// lies beyond the bounds above.
std::optional<std::string> bundleIdentifierInInfoPlist(std::string_view bytes);

// The path made absolute (against the working directory) with "." and ".." components and
// repeated or trailing slashes resolved by text alone, as a URL's standardization does.
std::string standardizePath(const std::string& path);

// The path without its trailing slashes ("/" stays "/"), as a directory URL gives it back.
std::string withoutTrailingSlashes(std::string path);
// The last path component, as the file manager names a folder ("/a/b/" gives "b", "/" gives
// "/"), found by text alone.
std::string lastPathComponent(const std::string& path);

// realpath(3): symbolic links, "." and ".." resolved; none for an empty or unresolvable path
// (one holding a NUL byte cannot be resolved).
std::optional<std::string> canonicalPath(const std::string& path);

// "file://" URL text of an absolute path, with a trailing "/" for a directory.
std::string fileUrl(const std::string& absolutePath, bool directory);
// The path of a "file://" URL (percent escapes decoded); none for any other URL.
std::optional<std::string> pathOfFileUrl(const std::string& url);

// How a "%" that two hex digits do not follow reads: it makes the text no URL text (Refuse), or
// it stands for itself (Keep).
enum class StrayPercent { Refuse, Keep };
// `text` with its percent escapes decoded; none for a stray "%" under Refuse.
std::optional<std::string> percentDecoded(const std::string& text, StrayPercent stray);

}  // namespace platform
