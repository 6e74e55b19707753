// The few system calls whose spelling differs between Linux and macOS, one name each:
// system_calls_linux.cpp here, mac/system_calls.cpp on a Mac, chosen in CMake.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform::sys {

// Fills `size` bytes from the system's random source; false (and errno) when the source
// refuses, never a fall-back to a guessable one.
bool randomBytes(unsigned char* out, size_t size);

// Descriptors that close on exec; sockets made here never raise SIGPIPE when written to after
// the other end has gone (the write answers EPIPE). -1 and errno on failure.
int socketCloseOnExec(int domain, int type);
int acceptCloseOnExec(int listener);
int socketPairCloseOnExec(int domain, int type, int fds[2]);
int pipeCloseOnExec(int fds[2]);

// A channel that stop-style wake-ups are written to (fds[1]) and polled on (fds[0]); both may be
// one descriptor. -1 and errno on failure.
int wakeChannel(int fds[2]);

// send() to a socket made above.
ssize_t sendNoSignal(int fd, const void* data, size_t size);

// The calling thread is the process's main thread (the one that started the program), where a
// host application's own activation calls have to be made.
bool onMainThread();

}  // namespace platform::sys
