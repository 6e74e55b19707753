// `simdesk serve`: a scene served on a socket until a stop request, a signal or the end of the
// process that started it.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "simdesk/desktop.h"
#include "simdesk/open_panel.h"
#include "simdesk/server/desktop_backend.h"
#include "simdesk/server/program_commands.h"
#include "simdesk/server/server.h"
#include "simdesk/trace.h"

namespace simdesk::server {

namespace {

// One of `signals` (blocked in every thread) when one is pending, taken; else 0. Pending signals
// and sigwait are there on every system (macOS has no sigtimedwait).
int takePendingSignal(const sigset_t& signals) {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigismember(&signals, s) == 1 && sigismember(&pending, s) == 1) {
      int taken = 0;
      return sigwait(&signals, &taken) == 0 ? taken : 0;
    }
  }
  return 0;
}

}  // namespace

int serveScene(const Parsed& p, std::ostream& out, std::ostream& err) {
  // A server outlives no one: when the process that started it ends (a test that failed, a demo
  // stopped), the server is handed to another parent and stops, so nothing it holds open (the
  // starter's pipes, the socket) is left behind. Taken first, before the socket exists.
  const pid_t parent = ::getppid();
  if (p.words.size() != 2) return badUse(err, "serve takes one scene file");
  if (!p.socket) return badUse(err, "serve needs --socket PATH");
  const std::string& scene = p.words[1];

  // Bundles go to the given folder, or to a temporary one removed when serving ends.
  std::string bundles;
  bool temporary = false;
  if (p.bundles) {
    bundles = *p.bundles;
  } else {
    char templ[] = "/tmp/simdesk-bundles-XXXXXX";
    if (!::mkdtemp(templ)) {
      err << "simdesk: cannot make a folder for the bundles\n";
      return 1;
    }
    bundles = templ;
    temporary = true;
  }
  auto cleanUp = [&] {
    std::error_code ignored;
    if (temporary) std::filesystem::remove_all(bundles, ignored);
  };

  Desktop desk;
  if (auto error = desk.loadFile(scene, bundles)) {
    err << "simdesk: " << scene << ": " << *error << "\n";
    cleanUp();
    return 1;
  }
  Latency latency = desk.latency();
  latency.accessibility = p.latency.value_or(latency.accessibility);
  latency.input = p.inputLatency.value_or(latency.input);
  latency.pasteboard = p.pasteboardLatency.value_or(latency.pasteboard);
  desk.setLatency(latency);
  if (p.trace) {
    if (auto error = traceInto(desk, *p.trace)) {
      err << "simdesk: " << *error << "\n";
      cleanUp();
      return 1;
    }
  }
  signalStart(desk);
  if (p.realTime) desk.setClockMode(ClockMode::Real);
  bool realTime = desk.clockMode() == ClockMode::Real;

  // Signals are taken by this thread alone: the server's threads start with them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &signals, &previous);

  DesktopBackend backend(desk, ServedScene{scene, bundles});
  Server server(backend, ServerOptions{realTime});
  if (auto error = server.listen(*p.socket)) {
    err << "simdesk: " << *error << "\n";
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    cleanUp();
    return 1;
  }
  out << "simdesk: serving " << scene << " at " << *p.socket << " ("
      << (realTime ? "real-time" : "virtual") << " clock, bundles in " << bundles << ")"
      << std::endl;

  std::string why = "stop request";
  while (!server.waitForStopRequest(0.1)) {
    int s = takePendingSignal(signals);
    if (s > 0) {
      why = std::string("signal: ") + ::strsignal(s);
      break;
    }
    if (::getppid() != parent) {
      why = "the process that started it ended";
      break;
    }
  }
  server.stop();
  desk.watch({});
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  cleanUp();
  out << "simdesk: stopped (" << why << ")" << std::endl;
  return 0;
}

}  // namespace simdesk::server
