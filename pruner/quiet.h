// Quiet removal: prepared while Codex stays in the background and the user keeps their focus,
// then committed (one press) or cancelled; a session left alone is cancelled after 30 s.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "pruner/project.h"
#include "pruner/sessions.h"

namespace pruner {

struct Pruner;

// Opens the project's menu, chooses its removal item and checks Codex's confirmation, then keeps
// all of it under a new token, which it answers. A failure closes what it opened.
std::string prepareQuiet(Pruner& pruner, const platform::Element& application,
                         const platform::RunningApp& codex, const Project& project);
// Presses the prepared confirmation once nothing has changed; sets `resultUnknown` just before.
void commitQuiet(Pruner& pruner, const platform::RunningApp& codex, const std::string& token,
                 bool& resultUnknown);
// Closes what a prepared session left open; an unknown token has nothing to cancel.
void cancelQuiet(Pruner& pruner, const platform::RunningApp& codex, const std::string& token);

// The user's focus and Codex's window are as they were when the session began; Codex's windows
// are taken from `look` when given.
void quietWindow(platform::Platform& desktop, const QuietRemoval& session, Look* look = nullptr);
// Best effort: cancels the confirmation, or closes the menu; never fails.
void cancelQuietUI(platform::Platform& desktop, const QuietRemoval& session);

}  // namespace pruner
