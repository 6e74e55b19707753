// sidebar-pruner's arguments as the addon reads them: the first byte picks the function (inspect,
// remove, prepareQuiet, commitQuiet, cancelQuiet), the rest are its arguments split at 0xFF
// bytes, a lone 0xFE standing for a value that is not a string. Arguments the addon takes are
// performed on a simulated desktop without Codex (its waits on the virtual clock), where every
// call must be rejected with a message and one of the addon's codes; refused ones reach nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pruner/arguments.h"
#include "pruner/call.h"
#include "pruner/pruner.h"
#include "pruner/sessions.h"
#include "simdesk/desktop.h"

namespace {

std::vector<std::optional<std::string>> argumentsOf(const uint8_t* data, size_t size) {
  std::vector<std::optional<std::string>> args;
  if (size == 0) return args;
  args.emplace_back(std::string());
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF)
      args.emplace_back(std::string());
    else
      *args.back() += static_cast<char>(data[i]);
  }
  for (auto& a : args)
    if (a == "\xFE") a.reset();
  return args;
}

bool known(const char* code) {
  for (const char* c : {pruner::kResultUnknown, pruner::kEditMenuUnavailable,
                        pruner::kProjectNotVisible, pruner::kNotSubmitted})
    if (std::strcmp(code, c) == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static simdesk::Desktop desk;  // no Codex, ever: nothing a call does stays on it
  static pruner::QuietSessions sessions;
  desk.clearLog();
  const auto operation = static_cast<pruner::Operation>(data[0] % 5);
  pruner::Call call;
  if (!pruner::takeArguments(operation, argumentsOf(data + 1, size - 1), call)) return 0;
  for (const std::string* text : {&call.name, &call.root, &call.projectId, &call.token})
    if (text->find('\0') != std::string::npos) std::abort();
  pruner::Pruner context{desk.platformFor("sidebar-pruner"),
                         {[](const std::function<bool()>& step) { return step(); }},
                         sessions};
  pruner::execute(context, call);
  if (call.error.empty() || !known(pruner::rejectionCode(call))) std::abort();
  return 0;
}
