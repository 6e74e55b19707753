// Opening an existing session of the request's project: the one row of the project's list that
// the request's session identifier (or else its title) names. TRAE's "open" pages through its
// task list and confirms that TRAE shows the pressed session as selected.
#pragma once

#include <optional>
#include <vector>

#include "courier/client.h"
#include "courier/tasks.h"

namespace courier {

// "open" and the first half of "verify".
void openTask(Client& client);
// TRAE's "open": by the session identifier alone.
void openTraeSession(Client& client);

// The one row element of `rows` that the request names: by identifier, else by title.
std::optional<Element> findRow(const Client& client, const std::vector<TaskRow>& rows);
// The row elements of `rows` whose identifier is the request's session identifier, else those
// whose title is; empty without one.
std::vector<Element> matches(const Client& client, const std::vector<TaskRow>& rows);

}  // namespace courier
