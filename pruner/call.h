// One call of the addon as the worker thread sees it: the operation, its text arguments, and
// the outcome it records for the JavaScript thread to settle the promise with.
#pragma once

#include <cstdint>
#include <string>

namespace pruner {

struct Pruner;

enum class Operation : int32_t {
  Inspect = 0,
  Remove = 1,
  PrepareQuiet = 2,
  CommitQuiet = 3,
  CancelQuiet = 4,
  Probe = 5,
};

struct Call {
  std::string name;       // operations 0 to 2
  std::string root;       // operations 0 to 2; absolute
  std::string projectId;  // operations 0 to 2
  std::string error;      // the user-facing message; empty while the call succeeds
  std::string token;      // operations 3 and 4; the new token after operation 2
  std::string report;     // operation 5: the probe's lines
  Operation operation = Operation::Inspect;
  bool resultUnknown = false;        // set just before the final, irreversible press
  bool projectNotVisible = false;    // an inspect did not find the project's row
  bool editMenuUnavailable = false;  // the project menu's Edit item could not be opened
};

// The rejection codes of a failed call.
inline constexpr const char* kResultUnknown = "NATIVE_RESULT_UNKNOWN";
inline constexpr const char* kEditMenuUnavailable = "NATIVE_EDIT_MENU_UNAVAILABLE";
inline constexpr const char* kProjectNotVisible = "NATIVE_PROJECT_NOT_VISIBLE";
inline constexpr const char* kNotSubmitted = "NATIVE_NOT_SUBMITTED";

// The code a failed call is rejected with: the first of its flags that is set, in the order
// above, else "nothing was submitted".
const char* rejectionCode(const Call& call);

// The message of a call whose work ended without one.
inline constexpr const char* kInterrupted = "Codex 项目移除已中断。";
// What a call answers when the desktop's interface raised an exception.
inline constexpr const char* kInterfaceUnavailable =
    "Codex 的辅助功能界面不可用，请重新打开项目侧栏后重试。";

// Performs the call on the worker thread and records its outcome in it; never throws.
void execute(Pruner& pruner, Call& call);

}  // namespace pruner
