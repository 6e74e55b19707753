#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/system_calls.h"

namespace platform::sys {

bool randomBytes(unsigned char* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = getrandom(out + got, size - got, 0);
    if (n > 0)
      got += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      return false;
  }
  return true;
}

int socketCloseOnExec(int domain, int type) {
  return ::socket(domain, type | SOCK_CLOEXEC, 0);
}

int acceptCloseOnExec(int listener) {
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int socketPairCloseOnExec(int domain, int type, int fds[2]) {
  return ::socketpair(domain, type | SOCK_CLOEXEC, 0, fds);
}

int pipeCloseOnExec(int fds[2]) {
  return ::pipe2(fds, O_CLOEXEC);
}

int wakeChannel(int fds[2]) {
  fds[0] = fds[1] = ::eventfd(0, EFD_CLOEXEC);
  return fds[0] < 0 ? -1 : 0;
}

ssize_t sendNoSignal(int fd, const void* data, size_t size) {
  return ::send(fd, data, size, MSG_NOSIGNAL);
}

bool onMainThread() {
  return ::gettid() == ::getpid();
}

}  // namespace platform::sys
