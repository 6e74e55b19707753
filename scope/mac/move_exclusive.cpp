#include <stdio.h>

#include <cerrno>

#include "platform/mac/frameworks.h"
#include "scope/move_exclusive.h"

namespace scope {

// One atomic rename that fails with EEXIST when the destination exists.
int moveExclusive(const std::string& source, const std::string& destination) {
  if (::renamex_np(source.c_str(), destination.c_str(), RENAME_EXCL) == 0) return 0;
  return errno;
}

}  // namespace scope
