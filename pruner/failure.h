// The failures of sidebar-pruner: a runtime error carrying the user-facing message, and the two
// kinds the host tells apart by their rejection code.
#pragma once

#include <stdexcept>
#include <string>

namespace pruner {

// The project menu was open but its Edit item could not be reached.
struct EditMenuUnavailable : std::runtime_error {
  EditMenuUnavailable() : std::runtime_error("未能打开 Codex 项目菜单中的「编辑」。") {}
};

// The sidebar does not show the project (collapsed, scrolled away or another workspace).
struct ProjectNotVisible : std::runtime_error {
  ProjectNotVisible() : std::runtime_error("Codex 窗口尚未显示该项目，请展开侧栏。") {}
};

// Codex stopped being the active application while an operation was under way.
inline constexpr const char* kInactive = "操作期间 Codex 窗口失去焦点。请保持该窗口可见后重试。";

// Ends the current operation with `message`.
[[noreturn]] inline void fail(const std::string& message) {
  throw std::runtime_error(message);
}

}  // namespace pruner
