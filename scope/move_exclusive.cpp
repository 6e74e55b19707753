#include "scope/move_exclusive.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace scope {

int moveExclusive(const std::string& source, const std::string& destination) {
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  return errno;
}

}  // namespace scope
