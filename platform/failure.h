// A tool's one failure type and the entry point of a tool that answers one word.
#pragma once

#include <ostream>
#include <string>
#include <utility>

#include "platform/standard_streams.h"

namespace platform {

// The user-facing message, carried unchanged from where the first failure happens to the tool's
// entry point. `Tool` is a tag of the tool's own, so that no tool catches another's failure.
template <class Tool>
struct Failure {
  std::string message;
};

// A tool's `fail`: ends the task with `message`, thrown as the tool's failure.
template <class Tool>
struct Fail {
  [[noreturn]] void operator()(std::string message) const {
    throw Failure<Tool>{std::move(message)};
  }
};

// Runs `work` (which answers the result word): the word on `out` and status 0, or the failure's
// message on `err` and status 1. A word that cannot be written is a failure too: the host must
// not take a lost answer for a result.
template <class Tool, class Work>
int answerWord(std::ostream& out, std::ostream& err, Work&& work) {
  std::string message;
  try {
    if (writeAll(out, std::forward<Work>(work)() + "\n")) return 0;
    message = kAnswerNotWritten;
  } catch (const Failure<Tool>& failure) {
    message = failure.message;
  }
  writeAll(err, message + "\n");
  return 1;
}

}  // namespace platform
