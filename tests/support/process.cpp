#include "tests/support/process.h"

#include "tests/support/build_paths.h"

#include "platform/system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "simdesk/server/desktop_backend.h"
#include "simdesk/server/server.h"

extern char** environ;

namespace testsupport {

namespace {

struct Spawned {
  int pid = -1;
  int in = -1;  // our end of its standard input (-1 when it reads /dev/null)
  int out = -1, err = -1;
  std::string error;
};

std::string resolve(const std::string& program) {
  return program.find('/') == std::string::npos ? binary(program) : program;
}

std::vector<std::string> environmentWith(const Environment& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : extra) replaced |= entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts `program` with its standard streams connected to us. Standard input is a socket (so
// that writing to a child that has gone answers EPIPE instead of raising SIGPIPE here), or
// /dev/null.
Spawned spawn(const std::string& program, const std::vector<std::string>& args,
              const Environment& extra, bool withInput, Output output = Output::Captured) {
  Spawned s;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2];
  if (withInput) {
    if (platform::sys::socketPairCloseOnExec(AF_UNIX, SOCK_STREAM, in) < 0) {
      s.error = "socketpair failed";
      return s;
    }
  } else {
    in[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  int outReady = -1;
  switch (output) {
    case Output::Captured:
      outReady = platform::sys::pipeCloseOnExec(out);
      break;
    case Output::Closed:
      outReady = 0;
      break;
    case Output::Full:
      out[1] = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      outReady = out[1];
      break;
    case Output::BrokenPipe:
      outReady = platform::sys::pipeCloseOnExec(out);
      closeFd(out[0]);
      break;
  }
  if (outReady < 0 || platform::sys::pipeCloseOnExec(err) < 0) {
    s.error = "pipe failed";
    return s;
  }

  std::string path = resolve(program);
  std::vector<std::string> argStrings = {path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = environmentWith(extra);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (out[1] >= 0)
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else
    posix_spawn_file_actions_addclose(&actions, 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child starts with default signal handling and nothing blocked, whatever this thread has.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);

  closeFd(in[0]);
  closeFd(out[1]);
  closeFd(err[1]);
  if (rc != 0) {
    closeFd(in[1]);
    closeFd(out[0]);
    closeFd(err[0]);
    s.error = "cannot start " + path + ": " + std::strerror(rc);
    return s;
  }
  s.pid = pid;
  s.in = in[1];
  s.out = out[0];
  s.err = err[0];
  return s;
}

int exitStatus(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Feeds `input` and collects both outputs until the child closes them (or the guard passes).
void exchange(Spawned& s, const std::string& input, double guardSeconds, ProcessResult& r) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(guardSeconds);
  size_t written = 0;
  if (s.in >= 0 && input.empty()) ::shutdown(s.in, SHUT_WR);
  while (s.out >= 0 || s.err >= 0) {
    pollfd fds[3];
    int n = 0;
    int inAt = -1, outAt = -1, errAt = -1;
    if (s.in >= 0 && written < input.size()) {
      inAt = n;
      fds[n++] = {s.in, POLLOUT, 0};
    }
    if (s.out >= 0) {
      outAt = n;
      fds[n++] = {s.out, POLLIN, 0};
    }
    if (s.err >= 0) {
      errAt = n;
      fds[n++] = {s.err, POLLIN, 0};
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !r.timedOut) {
      r.timedOut = true;
      ::kill(s.pid, SIGKILL);
    }
    int ready = ::poll(fds, n, r.timedOut ? -1 : static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    if (inAt >= 0 && fds[inAt].revents) {
      ssize_t k = platform::sys::sendNoSignal(s.in, input.data() + written, input.size() - written);
      if (k > 0) written += static_cast<size_t>(k);
      if (k <= 0 || written == input.size()) {
        ::shutdown(s.in, SHUT_WR);
        written = input.size();
      }
    }
    char buf[65536];
    for (auto [at, fd, text] :
         {std::tuple{outAt, &s.out, &r.out}, std::tuple{errAt, &s.err, &r.err}}) {
      if (at < 0 || !fds[at].revents) continue;
      ssize_t k = ::read(*fd, buf, sizeof buf);
      if (k > 0) {
        text->append(buf, static_cast<size_t>(k));
      } else if (k == 0 || errno != EINTR) {
        closeFd(*fd);
      }
    }
  }
  closeFd(s.in);
}

}  // namespace

Environment noDesktop() {
  auto path = std::filesystem::temp_directory_path() /
              ("simdesk-no-desktop-" + std::to_string(::getpid()) + ".sock");
  return {{"SIMDESK_SOCKET", path.string()}};
}

std::string binary(const std::string& name) {
  return binDir() + "/" + name;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, const Environment& env, double guardSeconds,
                         Output output) {
  ProcessResult r;
  Spawned s = spawn(program, args, env, true, output);
  if (s.pid < 0) {
    r.status = 127;
    r.err = s.error;
    return r;
  }
  exchange(s, input, guardSeconds, r);
  r.status = exitStatus(s.pid);
  return r;
}

// --- ChildProcess

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const Environment& env) {
  Spawned s = spawn(program, args, env, false);
  if (s.pid < 0) {
    result_.status = 127;
    result_.err = s.error;
    return;
  }
  pid_ = s.pid;
  out_ = s.out;
  err_ = s.err;
}

ChildProcess::~ChildProcess() {
  if (started() && !stopped_) stop();
}

std::string ChildProcess::readLine() {
  while (true) {
    auto nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    if (out_ < 0) {
      std::string rest;
      rest.swap(pending_);
      return rest;
    }
    char buf[4096];
    ssize_t k = ::read(out_, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      closeFd(out_);
      continue;
    }
    pending_.append(buf, static_cast<size_t>(k));
  }
}

ProcessResult ChildProcess::stop(bool terminate) {
  if (!started() || stopped_) return result_;
  stopped_ = true;
  if (terminate) ::kill(pid_, SIGTERM);
  Spawned s;
  s.pid = pid_;
  s.out = out_;
  s.err = err_;
  result_.out = pending_;
  exchange(s, "", 120, result_);
  out_ = err_ = -1;
  result_.status = exitStatus(pid_);
  return result_;
}

// --- ServedDesktop

struct ServedDesktop::Serving {
  simdesk::server::DesktopBackend backend;
  simdesk::server::Server server;
  explicit Serving(simdesk::Desktop& desk)
      : backend(desk),
        server(backend,
               simdesk::server::ServerOptions{desk.clockMode() == simdesk::ClockMode::Real}) {}
};

ServedDesktop::ServedDesktop(simdesk::Desktop& desk) : serving_(std::make_unique<Serving>(desk)) {
  char templ[] = "/tmp/simdesk-XXXXXX";
  if (!::mkdtemp(templ)) {
    error_ = "cannot make a folder for the socket";
    return;
  }
  dir_ = templ;
  socket_ = dir_ + "/desk.sock";
  if (auto error = serving_->server.listen(socket_)) error_ = *error;
}

ServedDesktop::~ServedDesktop() {
  serving_->server.stop();
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

ProcessResult ServedDesktop::run(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input, Environment env, Output output) {
  if (!ok()) {
    ProcessResult r;
    r.err = "no desktop served: " + error_;
    return r;
  }
  env.emplace_back("SIMDESK_SOCKET", socket_);
  return runProcess(program, args, input, env, 120, output);
}

ProcessResult runTool(simdesk::Desktop& desk, const std::string& program,
                      const std::vector<std::string>& args, const std::string& input) {
  ServedDesktop served(desk);
  return served.run(program, args, input);
}

}  // namespace testsupport
