// A run of a tool as the desktop's trace shows it: its request or arguments where it starts,
// its status and what it answered where it ends. Each tool's entry point wraps its work in
// `noteRun`; on a desktop that keeps no trace the notes go nowhere.
#pragma once

#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform {

// What a note carries of a run's request or answer: without its trailing line feed, its first
// 4000 bytes, cut at a character.
std::string noteText(std::string text);

// Runs `work(out, err) -> status`, noting the run's start with `request` and its end with the
// status and what it wrote (its error message when it failed, else its answer). What it
// writes reaches `out` and `err` when it ends.
template <class Work>
int noteRun(Platform& desktop, const std::string& request, std::ostream& out, std::ostream& err,
            Work&& work) {
  desktop.note(Note::RunStarted, noteText(request));
  std::ostringstream answered, said;
  int status = 0;
  try {
    status = std::forward<Work>(work)(answered, said);
  } catch (...) {
    desktop.note(Note::RunEnded, noteText(said.str()), -1);
    out << answered.str() << std::flush;
    err << said.str() << std::flush;
    throw;
  }
  out << answered.str() << std::flush;
  err << said.str() << std::flush;
  desktop.note(Note::RunEnded, noteText(status ? said.str() : answered.str()), status);
  return status;
}

// Arguments as one text, each quoted where it holds a space or is empty.
std::string argumentsText(const std::string& tool, const std::vector<std::string>& args);

}  // namespace platform
