// Starting a bundle: /usr/bin/open with the caller's arguments, started with posix_spawn (no
// shell, so no argument is ever read as shell text), waited for to its end.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/mac/mac_platform.h"

namespace platform::mac {

std::optional<std::string> MacPlatform::openWithArguments(const std::vector<std::string>& args) {
  static const char kOpen[] = "/usr/bin/open";
  std::vector<std::string> words{kOpen};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  // The environment through _NSGetEnviron: `environ` itself is not there for a plug-in (the
  // addon is one).
  int error = posix_spawn(&child, kOpen, nullptr, nullptr, argv.data(), *_NSGetEnviron());
  if (error != 0) return std::string("cannot start /usr/bin/open: ") + std::strerror(error);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR)
      return std::string("cannot wait for /usr/bin/open: ") + std::strerror(errno);
  }
  // The starter ran: what it did with the bundle the caller learns from the desktop, as on the
  // simulated one.
  return std::nullopt;
}

}  // namespace platform::mac
