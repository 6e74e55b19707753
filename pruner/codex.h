// Finding the one running Codex and checking that its vendor signed it.
#pragma once

#include "platform/platform.h"

namespace pruner {

// The vendor's requirement, in the code-requirement language.
inline constexpr const char* kCodexRequirement =
    "anchor apple generic and identifier \"com.openai.codex\" and "
    "certificate leaf[subject.OU] = \"2DC432GLL2\"";
inline constexpr double kMessagingTimeout = 1.2;

// Code-signing answers that mean the requirement text itself could not be used.
inline constexpr int32_t kRequirementInvalid = -67052;      // errSecCSReqInvalid
inline constexpr int32_t kRequirementUnsupported = -67051;  // errSecCSReqUnsupported

// The only running Codex, signed by its vendor; fails otherwise.
platform::RunningApp genuineCodex(platform::Platform& desktop);

// Codex's application element, with the addon's messaging time-out and the accessibility of its
// web content switched on.
platform::Element codexApplication(platform::Platform& desktop, const platform::RunningApp& codex);

}  // namespace pruner
