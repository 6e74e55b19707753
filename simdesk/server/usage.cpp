#include "simdesk/server/usage.h"

#include <algorithm>

namespace simdesk::server {

namespace {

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

bool ranByTheProgram(const Command& command) {
  return command.by == Carrier::Program || command.by == Carrier::OwnOptions;
}

// "  name operands" and the description from kColumn (on the next line when the name is long).
void appendCommand(std::string& out, const Command& row) {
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
  for (const auto& command : commands())
    if (ranByTheProgram(command)) appendCommand(out, command);
  out += "\nOn a served desktop (--socket PATH before the command, else $SIMDESK_SOCKET):\n";
  for (const auto& command : commands())
    if (!ranByTheProgram(command)) appendCommand(out, command);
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
