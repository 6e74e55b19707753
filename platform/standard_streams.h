// A one-shot tool's standard streams: its answer reaches the host, or the tool says that it did
// not. The host reads the answer from standard output and the status; an answer that was lost on
// the way must not end with status 0.
#pragma once

#include <ostream>
#include <string_view>

namespace platform {

// Said on standard error when the answer could not be written to standard output.
inline constexpr const char* kAnswerNotWritten = "无法写出运行结果。";

// First thing in main, before anything opens a descriptor:
// - a standard descriptor the tool was started without (`>&-`) is taken by /dev/null opened for
//   reading only, so that no socket or file opened later lands on it and receives the answer,
//   and a write to it still fails (EBADF);
// - a write to a pipe whose reader has gone answers EPIPE instead of ending the tool by SIGPIPE.
// The second holds for the whole process, and for the programs it starts unless they are started
// with SIGPIPE set back to its default (posix_spawnattr_setsigdefault, as the macOS backend
// starts /usr/bin/open).
void guardStandardStreams();

// Writes `text` to `out` and flushes it: false when any of it was not written (a closed
// descriptor, a full device, a pipe nobody reads).
bool writeAll(std::ostream& out, std::string_view text);

}  // namespace platform
