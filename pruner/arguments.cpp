#include "pruner/arguments.h"

namespace pruner {
namespace {

bool take(const std::optional<std::string>& argument, std::string& out) {
  if (!argument || argument->empty() || argument->size() > kLongestArgument ||
      argument->find('\0') != std::string::npos)
    return false;
  out = *argument;
  return true;
}

}  // namespace

bool takeArguments(Operation operation, const std::vector<std::optional<std::string>>& arguments,
                   Call& call) {
  call.operation = operation;
  if (operation == Operation::CommitQuiet || operation == Operation::CancelQuiet)
    return arguments.size() == 1 && take(arguments[0], call.token);
  return arguments.size() == 3 && take(arguments[0], call.name) && take(arguments[1], call.root) &&
         take(arguments[2], call.projectId) && call.root.front() == '/';
}

}  // namespace pruner
