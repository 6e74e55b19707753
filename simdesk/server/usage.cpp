#include "simdesk/server/usage.h"

#include <algorithm>
#include <array>

namespace simdesk::server {

namespace {

using enum CommandKind;

constexpr std::array kRows = {
    CommandRow{"serve", "SCENE.json --socket PATH [OPTIONS]",
               "serves the scene on the socket until stop or a signal. OPTIONS: --bundles DIR "
               "(where its bundles go; else a temporary folder), --real-time (a real clock; "
               "else virtual), --trace DIR (what every tool saw and did), --latency S, "
               "--input-latency S, --pasteboard-latency S (seconds each request costs)",
               Program},
    CommandRow{"trace", "DIR --html FILE", "the page of a trace made by serve --trace", Program},
    CommandRow{"record", "--app BUNDLE_ID [--window N] [--depth D] [--with-values]",
               "a running client's windows as a scene, on standard output (simdesk record "
               "--help: the options)",
               Program},
    CommandRow{"diff", "OLD.json NEW.json",
               "what changed between two scenes (two recordings) in what the tools recognise "
               "elements by: roles, subroles, labels, DOM classes and identifiers, path by path; "
               "status 1 when something did",
               Program},
    CommandRow{"dump", "[APP]", "the element trees (of one application)", Request},
    CommandRow{"front", "APP", "the user brings APP to the front", Request},
    CommandRow{"copy", "TEXT", "the user copies TEXT to the pasteboard", Request},
    CommandRow{"type", "TEXT", "the user types TEXT into the focused element", Request},
    CommandRow{"pointer", "X Y", "the user moves the pointer to X, Y", Request},
    CommandRow{"advance", "SECONDS",
               "the virtual clock moves on, firing what comes due; prints the time", Request},
    CommandRow{"quit", "APP", "APP quits", Request},
    CommandRow{"log", "[--json]", "every request and event so far (as a JSON array)", Request},
    CommandRow{"counters", "", "requests and events per operation", Request},
    CommandRow{"pasteboard", "", "the pasteboard's change count and items", Request},
    CommandRow{"shot", "[APP] --svg FILE", "a picture of the screen (of APP's windows) as SVG",
               Request},
    CommandRow{"stop", "", "the server stops", Request},
    CommandRow{"start", "APP", "APP starts", Act},
    CommandRow{"restart", "APP", "APP restarts with a new pid (prints the pid)", Act},
    CommandRow{"show", "KEY", "the node is shown", Act},
    CommandRow{"hide", "KEY", "the node is hidden", Act},
    CommandRow{"remove", "KEY", "the node is removed", Act},
    CommandRow{"focus", "KEY", "the node takes the focus", Act},
    CommandRow{"close", "KEY", "the window closes", Act},
    CommandRow{"set", "KEY ATTR VALUE", "the attribute takes VALUE, written as in a scene (JSON)",
               Act},
    CommandRow{"signal", "APP NAME [ARG=VALUE...]", "the app's signal reactions fire", Act},
    CommandRow{"trust", "TOOL", "the tool is granted accessibility", Act},
    CommandRow{"untrust", "TOOL", "the tool is denied accessibility", Act},
    CommandRow{"unresponsive", "APP on|off", "the app stops (or resumes) answering", Act},
    CommandRow{"fail", "TARGET OP NAME CODE [acts]",
               "requests (OP read, write or action; NAME or *) on a node or app answer CODE; "
               "with acts they act and answer late",
               Act},
    CommandRow{"clear-faults", "TARGET", "its faults are gone", Act},
    CommandRow{"fail-open", "[TEXT]", "starting apps fails with TEXT (none: it works again)", Act},
    CommandRow{"refuse-writes", "on|off", "the pasteboard refuses (or takes) writes", Act},
    CommandRow{"latency", "S [INPUT [PASTEBOARD]]", "seconds each request costs", Act},
    CommandRow{"load", "SCENE", "adds a scene", Act},
    CommandRow{"reset", "[SCENE]", "empties the desktop and loads the served scene (or SCENE)",
               Act},
    CommandRow{"outcome", "TOOL STATUS MESSAGE",
               "a run of TOOL ended so (shown in a trace where it ended)", Act},
};

constexpr size_t kWidth = 100;
constexpr size_t kColumn = 34;  // where a command's description starts

// `text` wrapped at kWidth, every line after the first indented to `indent`.
void wrapInto(std::string& out, std::string_view text, size_t column, size_t indent) {
  while (!text.empty()) {
    size_t room = kWidth > column ? kWidth - column : 20;
    size_t cut = text.size();
    if (cut > room) {
      cut = text.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) cut = room;
    }
    out.append(text.substr(0, cut));
    out += '\n';
    text.remove_prefix(std::min(text.size(), cut + 1));
    if (!text.empty()) out.append(indent, ' ');
    column = indent;
  }
}

// "  name operands" and the description from kColumn (on the next line when the name is long).
void appendCommand(std::string& out, const CommandRow& row) {
  std::string head = "  " + std::string(row.name);
  if (!row.operands.empty()) head += " " + std::string(row.operands);
  out += head;
  if (head.size() + 1 > kColumn) {
    out += '\n';
    out.append(kColumn, ' ');
  } else {
    out.append(kColumn - head.size(), ' ');
  }
  wrapInto(out, row.what, kColumn, kColumn);
}

}  // namespace

std::span<const CommandRow> commandRows() {
  return kRows;
}

const CommandRow* commandNamed(std::string_view name) {
  auto it = std::find_if(kRows.begin(), kRows.end(),
                         [&](const CommandRow& row) { return row.name == name; });
  return it == kRows.end() ? nullptr : &*it;
}

std::string usageText() {
  std::string out =
      "usage: simdesk serve SCENE.json --socket PATH [OPTIONS]\n"
      "       simdesk [--socket PATH] COMMAND [OPERANDS]\n"
      "       simdesk --help\n"
      "\n"
      "The simulated desktop: serves a scene of clients' windows on a Unix socket, so that the\n"
      "tools drive it as they drive a real desktop (SIMDESK_SOCKET names it to them), and acts\n"
      "on it as its user would, or shows it.\n"
      "\n"
      "The program:\n";
  for (const auto& row : kRows)
    if (row.kind == CommandKind::Program) appendCommand(out, row);
  out += "\nOn a served desktop (--socket PATH before the command, else $SIMDESK_SOCKET):\n";
  for (const auto& row : kRows)
    if (row.kind != CommandKind::Program) appendCommand(out, row);
  out +=
      "APP is an application's key in the scene, or its process id; KEY a node's key; TOOL a\n"
      "tool's name (agent-courier, ...).\n"
      "\n"
      "Exit status:\n"
      "  0  done\n"
      "  1  failed: why on standard error\n"
      "  2  a wrong call: why and this text on standard error\n"
      "\n"
      "Example:\n"
      "  simdesk serve scenes/workbuddy-main.json --socket /tmp/desk.sock --bundles /tmp/bundles "
      "&\n"
      "  simdesk --socket /tmp/desk.sock dump workbuddy\n"
      "  simdesk --socket /tmp/desk.sock record --app com.tencent.workbuddy.mac > scene.json\n"
      "  simdesk --socket /tmp/desk.sock stop\n";
  return out;
}

}  // namespace simdesk::server
