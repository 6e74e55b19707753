// The running client: finding the copy a run means, the frontmost check, and attaching.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

// The agent clients' bundle identifiers.
inline constexpr const char* kTraeIdentifier = "cn.trae.app";
inline constexpr const char* kWorkBuddyIdentifier = "com.tencent.workbuddy.mac";
inline constexpr const char* kQwenIdentifier = "com.alibaba.tongyi";
inline constexpr const char* kCodexIdentifier = "com.openai.codex";

// The AXIdentifier of a client's open panel, the window where the user chooses a folder.
inline constexpr const char* kOpenPanelIdentifier = "open-panel";

// Where a bundle lives, for comparing one a caller names with one a process runs from.
// `path` is the standardized path (".", ".." and repeated slashes resolved by text); `key`
// also resolves symbolic links when the folder exists, so two spellings of one folder agree.
struct BundleLocation {
  std::string path;
  std::string key;
};
BundleLocation bundleLocation(const std::string& path);

// The application runs from the bundle at `bundle` (an application without a bundle location
// never does).
bool runsFrom(const RunningApp& app, const BundleLocation& bundle);
// The first running application with this identifier, in the desktop's order, that runs from
// `bundle`; another copy of the same client installed elsewhere is never taken.
std::optional<RunningApp> runningCopy(Platform& desktop, const std::string& bundleIdentifier,
                                      const BundleLocation& bundle);

// The one frontmost rule: the frontmost application is this process and it has not ended.
bool isFrontmost(Platform& desktop, Pid pid);

// Whether to switch on the accessibility of an Electron client ("AXManualAccessibility").
enum class ManualAccessibility { Leave, Enable };

// The application element of `pid`, with its messaging time-out set and, for Electron clients,
// their accessibility switched on (both results ignored, as the clients may refuse them).
Element attach(Platform& desktop, Pid pid, double messagingTimeout,
               ManualAccessibility manual = ManualAccessibility::Enable);

}  // namespace platform
