// The first run: Qwen switched to local mode, the duplicate check, and the new-project menu's
// item for a local folder clicked, until Qwen shows its open panel.
#pragma once

#include <optional>
#include <string>

#include "enlister/actions.h"
#include "platform/client.h"
#include "platform/platform.h"

namespace enlister {

// The open panel's identifier.
inline constexpr const char* kOpenPanel = platform::kOpenPanelIdentifier;

// The controls the runs find by role and label, each the first such in the window.
struct Control {
  const char* role;
  const char* label;
  const char* what;
};
inline constexpr Control kModeSwitch{"AXRadioButton", "千问Go!", "the 千问Go! mode switch"};
inline constexpr Control kLocalBox{"AXCheckBox", "本地", "the local mode box"};
inline constexpr Control kCloudBox{"AXCheckBox", "云端", "the cloud mode box"};
inline constexpr Control kNewProject{"AXButton", "新建项目", "the new-project button"};
inline constexpr Control kLocalFolderItem{"AXMenuItem", "从本地目录选择",
                                          "the new-project menu's local folder item"};
inline constexpr Control kControls[] = {kModeSwitch, kLocalBox, kCloudBox, kNewProject,
                                        kLocalFolderItem};

// Qwen's focused window unless it is the open panel (a window without identifier counts).
std::optional<platform::Element> mainWindow(const platform::Element& app);

// `app` is Qwen's application element, `window` its main window. Succeeds once the open panel
// is Qwen's focused window; fails with the message of the first step that could not be done.
void prepare(const platform::Element& app, const platform::Element& window, const Client& client,
             const std::string& name);

}  // namespace enlister
