#include "group-binder/arguments.h"

#include "group-binder/interaction_error.h"
#include "group-binder/messages.h"

namespace binder {

Arguments parseArguments(const std::vector<std::string>& args) {
  if (args.size() != 4) fail(kInvalidArguments);
  Arguments out;
  if (args[0] == "prepare")
    out.verb = Verb::Prepare;
  else if (args[0] == "finish")
    out.verb = Verb::Finish;
  else
    fail(kInvalidArguments);
  out.bundle = args[1];
  out.folder = args[2];
  out.name = args[3];
  // The folder is checked for both verbs, although only finish uses it.
  if (!out.bundle.starts_with('/') || !out.folder.starts_with('/') || out.name.empty())
    fail(kInvalidArguments);
  return out;
}

}  // namespace binder
