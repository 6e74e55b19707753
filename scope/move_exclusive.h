#pragma once

#include <string>

namespace scope {

// Renames `source` to `destination` in one atomic call that fails with EEXIST when the
// destination exists (and EINVAL where the file system cannot rename exclusively). Answers 0 or
// the call's errno; the paths are used as given.
int moveExclusive(const std::string& source, const std::string& destination);

}  // namespace scope
