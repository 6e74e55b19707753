// macOS has no SOCK_CLOEXEC, accept4, pipe2 or MSG_NOSIGNAL: descriptors are marked close-on-exec
// right after they are made (no other thread of these programs starts a process meanwhile
// without the same care), and sockets carry SO_NOSIGPIPE.
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/mac/frameworks.h"
#include "platform/system_calls.h"

namespace platform::sys {
namespace {

int closeOnExec(int fd) {
  if (fd >= 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int quietSocket(int fd) {
  int on = 1;
  if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool randomBytes(unsigned char* out, size_t size) {
  ::arc4random_buf(out, size);  // never fails
  return true;
}

int socketCloseOnExec(int domain, int type) {
  return quietSocket(closeOnExec(::socket(domain, type, 0)));
}

int acceptCloseOnExec(int listener) {
  return quietSocket(closeOnExec(::accept(listener, nullptr, nullptr)));
}

int socketPairCloseOnExec(int domain, int type, int fds[2]) {
  if (::socketpair(domain, type, 0, fds) < 0) return -1;
  for (int i = 0; i < 2; ++i) {
    if (quietSocket(closeOnExec(fds[i])) < 0) {
      ::close(fds[1 - i]);
      return -1;
    }
  }
  return 0;
}

int pipeCloseOnExec(int fds[2]) {
  if (::pipe(fds) < 0) return -1;
  if (closeOnExec(fds[0]) < 0) {
    ::close(fds[1]);
    return -1;
  }
  if (closeOnExec(fds[1]) < 0) {
    ::close(fds[0]);
    return -1;
  }
  return 0;
}

int wakeChannel(int fds[2]) {
  return pipeCloseOnExec(fds);
}

ssize_t sendNoSignal(int fd, const void* data, size_t size) {
  return ::send(fd, data, size, 0);
}

bool onMainThread() {
  return ::pthread_main_np() != 0;
}

}  // namespace platform::sys
