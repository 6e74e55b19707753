// A run of a tool as the desktop's trace shows it: its request or arguments where it starts,
// its status and what it answered where it ends. Each tool's entry point wraps its work in
// `noteRun`; on a desktop that keeps no trace the notes go nowhere.
#pragma once

#include <exception>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform {

// What a note carries of a run's request or answer: without its trailing line feed, its first
// 4000 bytes, cut at a character.
std::string noteText(std::string text);

// A stream that writes through to another stream's buffer and keeps what passed: a run's
// answer reaches the host as it is written (a failed write fails here too), and the run's
// outcome note carries it.
class Kept : public std::streambuf {
 public:
  explicit Kept(std::ostream& to) : to_(to.rdbuf()) {}
  const std::string& text() const { return text_; }

 protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  std::streambuf* to_;
  std::string text_;
};

// Runs `work(out, err) -> status`, noting the run's start with `request` and its end with the
// status and what it wrote (its error message when it failed, else its answer).
template <class Work>
int noteRun(Platform& desktop, const std::string& request, std::ostream& out, std::ostream& err,
            Work&& work) {
  desktop.note(Note::RunStarted, noteText(request));
  Kept answered(out), said(err);
  std::ostream answer(&answered), message(&said);
  int status = -1;
  try {
    status = std::forward<Work>(work)(answer, message);
  } catch (...) {
    desktop.note(Note::RunEnded, noteText(said.text()), status);
    throw;
  }
  desktop.note(Note::RunEnded, noteText(status ? said.text() : answered.text()), status);
  return status;
}

// Arguments as one text, each quoted where it holds a space or is empty.
std::string argumentsText(const std::string& tool, const std::vector<std::string>& args);

}  // namespace platform
