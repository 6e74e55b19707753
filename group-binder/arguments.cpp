#include "group-binder/arguments.h"

#include <algorithm>

#include "group-binder/interaction_error.h"
#include "group-binder/messages.h"
#include "platform/text.h"

namespace binder {

Arguments parseArguments(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "probe") {
    if (!args[1].starts_with('/')) fail(kInvalidArguments);
    return {Verb::Probe, args[1], {}, {}};
  }
  if (args.size() != 4) fail(kInvalidArguments);
  // Text that is not UTF-8 cannot be typed into WorkBuddy or shown in a message: refused before
  // WorkBuddy is touched, not when the name is due to be written.
  if (!std::all_of(args.begin(), args.end(), platform::isValidUtf8)) fail(kInvalidArguments);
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
