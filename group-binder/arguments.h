// The command line: verb, WorkBuddy's bundle path, the project folder, the group's name, used
// verbatim (no trimming, no case folding).
#pragma once

#include <string>
#include <vector>

namespace binder {

enum class Verb { Prepare, Finish, Probe };

struct Arguments {
  Verb verb = Verb::Prepare;
  std::string bundle;
  std::string folder;
  std::string name;
};

// `args` are the arguments after the program name; fails with the invalid-arguments message
// unless there are exactly four, the verb is one of the two, both paths are absolute and the name
// is not empty, or there are two, "probe" and an absolute bundle path.
Arguments parseArguments(const std::vector<std::string>& args);

}  // namespace binder
