#include "simdesk/server/cli.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/sim/wire.h"
#include "simdesk/desktop.h"
#include "simdesk/open_panel.h"
#include "simdesk/server/commands.h"
#include "simdesk/server/desktop_backend.h"
#include "simdesk/server/record.h"
#include "simdesk/server/scene_diff.h"
#include "simdesk/server/server.h"
#include "simdesk/server/trace_page.h"
#include "simdesk/server/usage.h"
#include "simdesk/trace.h"

namespace simdesk::server {

namespace {

using platform::sim::Connection;
using platform::sim::Op;
using platform::sim::Writer;

int usage(std::ostream& err, const std::string& why) {
  err << "simdesk: " << why << "\n" << usageText();
  return 2;
}

// The commands the desktop itself parses (commands.h).
bool isAct(const std::string& verb) {
  const CommandRow* row = commandNamed(verb);
  return row && row->kind == CommandKind::Act;
}

bool asksForHelp(const std::string& word) {
  return word == "--help" || word == "-h" || word == "help";
}

std::optional<double> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

// The command's words with the options taken out.
struct Parsed {
  std::vector<std::string> words;
  std::optional<std::string> socket;
  std::optional<std::string> bundles;
  std::optional<std::string> svg;    // shot --svg FILE
  std::optional<std::string> trace;  // serve --trace DIR
  std::optional<std::string> html;   // trace DIR --html FILE
  bool realTime = false;
  bool json = false;  // log --json
  // Seconds each accessibility, input and pasteboard request costs (over the scene's figures).
  std::optional<double> latency, inputLatency, pasteboardLatency;
  std::string error;
};

Parsed parse(const std::vector<std::string>& args) {
  Parsed p;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--socket" || a == "--bundles" || a == "--svg" || a == "--trace" || a == "--html") {
      if (i + 1 == args.size()) {
        p.error = a + " needs a path";
        return p;
      }
      (a == "--socket"    ? p.socket
       : a == "--bundles" ? p.bundles
       : a == "--svg"     ? p.svg
       : a == "--trace"   ? p.trace
                          : p.html) = args[++i];
    } else if (a == "--real-time") {
      p.realTime = true;
    } else if (a == "--json") {
      p.json = true;
    } else if (a == "--latency" || a == "--input-latency" || a == "--pasteboard-latency") {
      auto seconds = i + 1 < args.size() ? number(args[i + 1]) : std::nullopt;
      if (!seconds || *seconds < 0 || *seconds > 60) {
        p.error = a + " needs seconds from 0 to 60";
        return p;
      }
      ++i;
      (a == "--latency"         ? p.latency
       : a == "--input-latency" ? p.inputLatency
                                : p.pasteboardLatency) = *seconds;
    } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
      p.error = "unknown option " + a;
      return p;
    } else {
      p.words.push_back(a);
    }
  }
  return p;
}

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

int serve(const Parsed& p, std::ostream& out, std::ostream& err) {
  // A server outlives no one: when the process that started it ends (a test that failed, a demo
  // stopped), the server is handed to another parent and stops, so nothing it holds open (the
  // starter's pipes, the socket) is left behind. Taken first, before the socket exists.
  const pid_t parent = ::getppid();
  if (p.words.size() != 2) return usage(err, "serve takes one scene file");
  if (!p.socket) return usage(err, "serve needs --socket PATH");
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

// "change count 8", then one line per item: its (type, data) pairs.
void printPasteboard(platform::sim::Reader& r, std::ostream& out) {
  out << "change count " << r.i64() << "\n";
  int n = 0;
  for (const auto& item : r.items()) {
    out << "item " << ++n << ":";
    for (const auto& [type, data] : item.entries) out << " " << type << "=\"" << data << "\"";
    out << "\n";
  }
}

int command(const Parsed& p, const std::string& socketFromEnvironment, std::ostream& out,
            std::ostream& err) {
  const std::string& verb = p.words[0];
  size_t operands = p.words.size() - 1;
  auto operand = [&](size_t i) -> const std::string& { return p.words[i + 1]; };

  Writer request;
  auto want = [&](size_t n) { return operands == n; };
  if (verb == "dump" && operands <= 1) {
    request = Writer(Op::Dump);
    request.text(operands ? operand(0) : "");
  } else if ((verb == "front" || verb == "quit") && want(1)) {
    request = Writer(verb == "front" ? Op::Front : Op::Quit);
    request.text(operand(0));
  } else if ((verb == "copy" || verb == "type") && want(1)) {
    request = Writer(verb == "copy" ? Op::Copy : Op::Type);
    request.text(operand(0));
  } else if (verb == "pointer" && want(2)) {
    auto x = number(operand(0));
    auto y = number(operand(1));
    if (!x || !y) return usage(err, "pointer needs two numbers");
    request = Writer(Op::Pointer);
    request.point({*x, *y});
  } else if (verb == "advance" && want(1)) {
    auto seconds = number(operand(0));
    if (!seconds || *seconds < 0) return usage(err, "advance needs a number of seconds");
    request = Writer(Op::Advance);
    request.f64(*seconds);
  } else if (verb == "log" && p.json && want(0)) {
    request = Writer(Op::Act);
    request.texts({"log", "--json"});
  } else if ((verb == "log" || verb == "counters" || verb == "stop") && want(0)) {
    request = Writer(verb == "log" ? Op::Log : verb == "counters" ? Op::Counters : Op::Stop);
  } else if (verb == "pasteboard" && want(0)) {
    request = Writer(Op::Pasteboard);
  } else if (verb == "shot" && operands <= 1) {
    if (!p.svg) return usage(err, "shot needs --svg FILE");
    request = Writer(Op::Act);
    request.texts(p.words);
  } else if (isAct(verb)) {
    // Scene files are the caller's: the server resolves no relative path of its own.
    std::vector<std::string> words = p.words;
    if ((verb == "load" || verb == "reset") && words.size() == 2)
      words[1] = std::filesystem::absolute(words[1]).string();
    request = Writer(Op::Act);
    request.texts(words);
  } else {
    return usage(err, "bad use of \"" + verb + "\"");
  }

  std::string path = p.socket.value_or(socketFromEnvironment);
  if (path.empty()) return usage(err, "no socket: give --socket PATH or set SIMDESK_SOCKET");
  std::string why;
  auto connection = Connection::open(path, "simdesk", &why);
  if (!connection) {
    err << "simdesk: " << why << "\n";
    return 1;
  }
  auto answer = connection->call(request, nullptr, &why);
  if (!answer) {
    err << "simdesk: " << verb << ": " << why << "\n";
    return 1;
  }
  if (verb == "shot") {
    std::ofstream file(*p.svg, std::ios::binary);
    file << answer->text();
    if (!file.flush()) {
      err << "simdesk: cannot write " << *p.svg << "\n";
      return 1;
    }
  } else if (verb == "dump" || verb == "log" || verb == "counters" || isAct(verb)) {
    out << answer->text();
  } else if (verb == "advance") {
    out << answer->f64() << "\n";
  } else if (verb == "pasteboard") {
    printPasteboard(*answer, out);
  }
  return 0;
}

}  // namespace

int runCommand(const std::vector<std::string>& given, const std::string& socketFromEnvironment,
               std::ostream& out, std::ostream& err) {
  // --socket PATH may come before any command, record's included.
  std::vector<std::string> args = given;
  std::optional<std::string> leadingSocket;
  if (args.size() >= 2 && args[0] == "--socket") {
    leadingSocket = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (!args.empty() && asksForHelp(args[0])) {
    out << usageText();
    return 0;
  }
  if (!args.empty() && args[0] == "record")
    return runRecord(args, leadingSocket.value_or(socketFromEnvironment), out, err);
  if (!args.empty() && args[0] == "diff") return runDiff(args, out, err);
  Parsed p = parse(args);
  if (!p.socket) p.socket = leadingSocket;
  if (!p.error.empty()) return usage(err, p.error);
  if (p.words.empty()) return usage(err, "no command");
  if (p.html && p.words[0] != "trace") return usage(err, "--html is for trace");
  if (p.trace && p.words[0] != "serve") return usage(err, "--trace is for serve");
  if (p.words[0] == "serve") return serve(p, out, err);
  if (p.words[0] == "trace") {
    if (p.words.size() != 2 || !p.html) return usage(err, "trace takes a folder and --html FILE");
    if (auto error = writeTracePage(p.words[1], *p.html)) {
      err << "simdesk: " << *error << "\n";
      return 1;
    }
    return 0;
  }
  if (p.json && p.words[0] != "log") return usage(err, "--json is for log");
  if (p.svg && p.words[0] != "shot") return usage(err, "--svg is for shot");
  if (p.bundles || p.realTime || p.latency || p.inputLatency || p.pasteboardLatency)
    return usage(err, "--bundles, --real-time and the latencies are for serve");
  return command(p, socketFromEnvironment, out, err);
}

}  // namespace simdesk::server
