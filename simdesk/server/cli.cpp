#include "simdesk/server/cli.h"

#include <optional>

#include "platform/sim/wire.h"
#include "simdesk/server/commands.h"
#include "simdesk/server/usage.h"

namespace simdesk::server {

namespace {

using platform::sim::Connection;

bool asksForHelp(const std::string& word) {
  return word == "--help" || word == "-h" || word == "help";
}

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
      auto seconds = i + 1 < args.size() ? latencySeconds(args[i + 1]) : std::nullopt;
      if (!seconds) {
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

// A command of the served desktop: its request, sent on one connection, and its answer shown.
int request(const Command& command, const Parsed& p, const std::string& socketFromEnvironment,
            std::ostream& out, std::ostream& err) {
  std::string complaint = "bad use of \"" + p.words[0] + "\"";
  if (command.by == Carrier::Request && !command.takes.fits(p.words.size() - 1))
    return badUse(err, complaint);
  auto asked = command.ask(command, p, complaint);
  if (!asked) return badUse(err, complaint);

  std::string path = p.socket.value_or(socketFromEnvironment);
  if (path.empty()) return badUse(err, "no socket: give --socket PATH or set SIMDESK_SOCKET");
  std::string why;
  auto connection = Connection::open(path, "simdesk", &why);
  if (!connection) {
    err << "simdesk: " << why << "\n";
    return 1;
  }
  auto answer = connection->call(*asked, nullptr, &why);
  if (!answer) {
    err << "simdesk: " << command.name << ": " << why << "\n";
    return 1;
  }
  return command.show(*answer, p, out, err);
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
  // record and diff read the whole command line themselves, options included.
  const Command* whole = args.empty() ? nullptr : commandNamed(args[0]);
  if (whole && whole->by == Carrier::OwnOptions)
    return whole->runWhole(args, leadingSocket.value_or(socketFromEnvironment), out, err);
  Parsed p = parse(args);
  if (!p.socket) p.socket = leadingSocket;
  if (!p.error.empty()) return badUse(err, p.error);
  if (p.words.empty()) return badUse(err, "no command");
  if (p.html && p.words[0] != "trace") return badUse(err, "--html is for trace");
  if (p.trace && p.words[0] != "serve") return badUse(err, "--trace is for serve");
  const Command* command = commandNamed(p.words[0]);
  if (command && command->by == Carrier::Program) return command->run(p, out, err);
  if (p.json && p.words[0] != "log") return badUse(err, "--json is for log");
  if (p.svg && p.words[0] != "shot") return badUse(err, "--svg is for shot");
  if (p.bundles || p.realTime || p.latency || p.inputLatency || p.pasteboardLatency)
    return badUse(err, "--bundles, --real-time and the latencies are for serve");
  if (!command || command->by == Carrier::OwnOptions)
    return badUse(err, "bad use of \"" + p.words[0] + "\"");
  return request(*command, p, socketFromEnvironment, out, err);
}

}  // namespace simdesk::server
