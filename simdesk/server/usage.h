// The `simdesk` command's commands, one row each, and the usage text made from them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace simdesk::server {

// Who carries a command out.
enum class CommandKind {
  Program,  // the program itself (serve, trace, record)
  Request,  // a request of its own on the wire (dump, front, ...)
  Act,      // the served desktop's `act` (commands.h) parses the words
};

struct CommandRow {
  std::string_view name;
  std::string_view operands;  // as the usage shows them
  std::string_view what;
  CommandKind kind;
};

// Every command once, in the order the usage lists them.
std::span<const CommandRow> commandRows();

// The row of the command `name`, or null.
const CommandRow* commandNamed(std::string_view name);

// The whole usage text (`simdesk --help`), ending in a line feed.
std::string usageText();

}  // namespace simdesk::server
