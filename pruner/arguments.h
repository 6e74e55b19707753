// The addon's arguments, read into a call: the rules of what each function takes, kept apart
// from Node-API so that they are tested and fuzzed without a JavaScript engine.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pruner/call.h"

namespace pruner {

inline constexpr const char* kInvalidArguments = "项目名称、绝对路径或桌面项目编号无效。";
inline constexpr size_t kLongestArgument = 65536;  // bytes of UTF-8

// Fills the call's texts from the function's arguments, each the UTF-8 of a JavaScript string
// (none for a value that is not a string, or one longer than kLongestArgument): inspect,
// remove and prepareQuiet take a name, an absolute root and a project id; commitQuiet and
// cancelQuiet a token. Every text is non-empty and holds no NUL. False when the arguments are
// not that.
bool takeArguments(Operation operation, const std::vector<std::optional<std::string>>& arguments,
                   Call& call);

}  // namespace pruner
