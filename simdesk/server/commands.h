// The `simdesk` command's commands, one row each: its words, its usage, and who carries it out
// with which handler, the program or the served desktop. The program's dispatch, the desktop's
// and the usage text all come from this table, so no command is listed twice or forgotten.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

#include "simdesk/server/desktop_commands.h"
#include "simdesk/server/program_commands.h"

namespace simdesk::server {

// Who carries a command out.
enum class Carrier {
  Program,     // the program itself, with the options parsed (serve, trace)
  OwnOptions,  // the program itself, reading options of its own (record, diff)
  Request,     // the program checks the words and sends a request for them (dump, front, ...)
  Act,         // the program sends the words as they are; the desktop's `act` checks them
};

// How many operands (words after the command's name) it takes.
struct Operands {
  size_t least = 0;
  size_t most = 0;
  constexpr bool fits(size_t n) const { return n >= least && n <= most; }
};
inline constexpr size_t kAny = std::numeric_limits<size_t>::max();

struct Command {
  std::string_view name;
  std::string_view operands;  // as the usage shows them
  std::string_view what;
  Carrier by = Carrier::Act;
  Operands takes = {};  // checked by the program for a request, by the desktop for an act

  // The program's side.
  int (*run)(const Parsed&, std::ostream& out, std::ostream& err) = nullptr;  // Program
  int (*runWhole)(const std::vector<std::string>& args, const std::string& socket,
                  std::ostream& out, std::ostream& err) = nullptr;  // OwnOptions
  Ask (*ask)(const Command&, const Parsed&, std::string& why) = askWords;
  int (*show)(Reader& answer, const Parsed&, std::ostream& out, std::ostream& err) = showText;

  // The desktop's side: the answer to the request's own op, or the act of the words sent.
  platform::sim::Op op = platform::sim::Op::Act;
  Writer (*answer)(Desktop&, Reader& in) = nullptr;
  Acted (*act)(Desktop&, const ServedScene&, const Words&) = nullptr;
};

// Every command once, in the order the usage lists them.
std::span<const Command> commands();

// The command named `name`, or null.
const Command* commandNamed(std::string_view name);

// The command whose request is `op` and answered by the desktop, or null (`act` is no one's).
const Command* commandAnswering(platform::sim::Op op);

}  // namespace simdesk::server
