// File identities on macOS: the volume-relative path /.vol/<volume>/<file> names the item, and
// F_GETPATH answers its current path. The descriptor is opened for events only, so it does not
// keep the volume from being unmounted.
#include <fcntl.h>
#include <sys/param.h>
#include <unistd.h>

#include <cstring>

#include "platform/mac/frameworks.h"
#include "scope/system_scope.h"

namespace scope {

std::optional<std::string> pathOfIdentity(const FileIdentity& identity, const LookupOptions&) {
  const std::string volumePath =
      "/.vol/" + std::to_string(identity.volume) + "/" + std::to_string(identity.file);
  const int fd = ::open(volumePath.c_str(), O_RDONLY | O_EVTONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[MAXPATHLEN] = {};
  const int answer = ::fcntl(fd, F_GETPATH, buffer);
  ::close(fd);
  if (answer == -1) return std::nullopt;
  return std::string(buffer, ::strnlen(buffer, sizeof buffer));
}

}  // namespace scope
