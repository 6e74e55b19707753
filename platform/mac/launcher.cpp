// Starting a bundle: /usr/bin/open with the caller's arguments, started with posix_spawn (no
// shell, so no argument is ever read as shell text), waited for to its end. The starter gets no
// descriptor of this process (POSIX_SPAWN_CLOEXEC_DEFAULT: a host's sockets and files stay its
// own) and its standard streams are /dev/null: the tools' own output is their answer to the host.
// SIGPIPE is set back to its default for it, as a tool ignores it (platform/standard_streams.h).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/mac/mac_platform.h"

namespace platform::mac {
namespace {

// The spawn's attributes and file actions, given back however the start goes.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  int error = 0;
  SpawnSetup() {
    error = posix_spawnattr_init(&attributes);
    if (error != 0) return;
    error = posix_spawn_file_actions_init(&actions);
    if (error != 0) {
      posix_spawnattr_destroy(&attributes);
      return;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    error = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (error == 0)
      error = posix_spawnattr_setflags(&attributes,
                                       POSIX_SPAWN_CLOEXEC_DEFAULT | POSIX_SPAWN_SETSIGDEF);
    for (int fd = 0; fd <= 2 && error == 0; ++fd)
      error = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                               fd == 0 ? O_RDONLY : O_WRONLY, 0);
    if (error != 0) release();
  }
  ~SpawnSetup() {
    if (error == 0) release();
  }
  void release() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

std::optional<std::string> MacPlatform::openWithArguments(const std::vector<std::string>& args) {
  static const char kOpen[] = "/usr/bin/open";
  std::vector<std::string> words{kOpen};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (setup.error != 0)
    return std::string("cannot start /usr/bin/open: ") + std::strerror(setup.error);
  pid_t child = 0;
  // The environment through _NSGetEnviron: `environ` itself is not there for a plug-in (the
  // addon is one).
  int error =
      posix_spawn(&child, kOpen, &setup.actions, &setup.attributes, argv.data(), *_NSGetEnviron());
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
