// Whole-process test helpers: run a built program as a child process with given arguments and
// standard input, capturing standard output, standard error and exit status; and serve a
// desktop on a temporary socket so that a real tool binary works against it.
//
//   testsupport::SimDesk sim("workbuddy-main.json");
//   auto r = testsupport::runTool(sim.desk, "group-binder", {"prepare", bundle, folder, name});
//   EXPECT_EQ(r.status, 0) << r.err;
//   EXPECT_EQ(r.out, "picker\n");
//   EXPECT_EQ(sim.desk.log().presses("wb-link-folder"), 1);
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "simdesk/desktop.h"

namespace testsupport {

struct ProcessResult {
  int status = -1;        // exit status; 128 + the signal number when a signal ended it
  std::string out, err;   // everything it wrote
  bool timedOut = false;  // it ran past the guard and was killed (a hang, never a pass)
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The environment of a program that is to find no desktop: SIMDESK_SOCKET names a socket nothing
// serves, so it answers as on a machine that denied accessibility. (Clearing the variable would
// not do: on a Mac the program would then drive the real desktop, where accessibility may well
// be granted.)
Environment noDesktop();

// Where a child's standard output goes: to us (captured in `out`), or somewhere that refuses the
// answer: nowhere (the descriptor closed, as `>&-`), a device that is always full (/dev/full),
// or a pipe whose reading end is closed before the child starts.
enum class Output { Captured, Closed, Full, BrokenPipe };

// The path of a program built into build/bin (the build's runtime output folder).
std::string binary(const std::string& name);

// Runs `program` (a path, or the name of a program in build/bin) with `args`, writes `input` to
// its standard input and closes it, and waits for the end. `env` adds to (or replaces in) this
// process's environment. A child still running after `guardSeconds` is killed: the guard ends
// hangs, it does not measure speed.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {}, const Environment& env = {},
                         double guardSeconds = 120, Output output = Output::Captured);

// A child process left running (a server, say) until stop() or destruction (SIGTERM, then wait).
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const Environment& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The next line of its standard output (without the newline); empty at the end of output.
  std::string readLine();
  // Sends SIGTERM (when `terminate`), waits for the end, and answers the whole result; the
  // output already read by readLine is not repeated.
  ProcessResult stop(bool terminate = true);

 private:
  int pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string pending_;  // read from stdout, not yet handed out
  bool stopped_ = false;
  ProcessResult result_;
};

// Serves a desktop on a temporary socket, in this process, for as long as it lives.
class ServedDesktop {
 public:
  explicit ServedDesktop(simdesk::Desktop& desk);
  ~ServedDesktop();
  ServedDesktop(const ServedDesktop&) = delete;
  ServedDesktop& operator=(const ServedDesktop&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& socket() const { return socket_; }
  // Runs a program (see runProcess) with SIMDESK_SOCKET naming this desktop.
  ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                    const std::string& input = {}, Environment env = {},
                    Output output = Output::Captured);

 private:
  struct Serving;
  std::unique_ptr<Serving> serving_;
  std::string dir_, socket_, error_;
};

// One call: serves `desk` while `program` runs against it.
ProcessResult runTool(simdesk::Desktop& desk, const std::string& program,
                      const std::vector<std::string>& args, const std::string& input = {});

}  // namespace testsupport
