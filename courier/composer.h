// Opening a new, empty session of the request's project before the message is delivered into
// it. TRAE opens one from the project's new-task button in its sidebar; WorkBuddy and Qwen (the
// latter once in its local mode) from the home composer's project picker. Nothing is typed
// here, and a composer that holds the user's unsent draft stops the run before anything is
// clicked.
#pragma once

#include <optional>

#include "courier/client.h"

namespace courier {

// Leaves the client on an empty composer bound to the project, or fails.
void prepare(Client& client);

// WorkBuddy and Qwen: the home composer's project picker, or none.
std::optional<Element> picker(Client& client);

// TRAE: the project's new-task button in the sidebar, hovering the project row when TRAE
// shows the button only under the pointer.
Element newTraeTaskButton(Client& client);

// TRAE: the single enabled new-task button of the project row `scope`, or none.
std::optional<Element> addButton(Look& look, const Element& scope);

// Qwen: switches to the product with the local mode and turns the local mode on; when it acted,
// the look that showed the mode on is the one the next search reads through.
void qwenLocal(Client& client);
// Qwen's local-mode control on its page.
std::optional<Element> qwenLocalModeControl(Look& look, const Element& area);

}  // namespace courier
