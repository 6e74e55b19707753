// Runs a program beside a FUSE file system that never answers: in a private mount namespace, a
// FUSE mount is made at the given folder with nobody reading its requests, so every request to it
// waits. The program is killed after the given number of seconds.
//
//   scope_hung_mount <folder> <seconds> <program> [arguments...]
//
// Exit status: the program's; 124 when it was still running at the bound; 77 (with a message)
// when FUSE or a private mount namespace is not available here.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kUnavailable = 77;
constexpr int kStillRunning = 124;

[[noreturn]] void unavailable(const char* what) {
  std::fprintf(stderr, "%s: %s", what, std::strerror(errno));
  std::exit(kUnavailable);
}

double secondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <folder> <seconds> <program> [arguments...]", argv[0]);
    return 2;
  }
  const char* folder = argv[1];
  const double bound = std::atof(argv[2]);

  if (unshare(CLONE_NEWNS) != 0) unavailable("no private mount namespace");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    unavailable("cannot make the mounts private");
  }
  // The device stays open here, unread, for as long as the program runs: the kernel's first
  // request (its handshake) is never answered, so every later one waits.
  const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) unavailable("no FUSE device");
  const std::string options = "fd=" + std::to_string(fuse) +
                              ",rootmode=40000,user_id=" + std::to_string(getuid()) +
                              ",group_id=" + std::to_string(getgid());
  if (mount("hung", folder, "fuse.hung", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    unavailable("FUSE mount refused");
  }

  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) unavailable("fork");
  if (child == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (secondsSince(start) >= bound) {
      // Closing the device ends the connection, so whatever waits on the mount is released.
      close(fuse);
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      std::fprintf(stderr, "still running after %g s", bound);
      return kStillRunning;
    }
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
  close(fuse);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
