// The dispatch on action and provider, and the results it assembles.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "courier/actions.h"
#include "courier/client.h"

namespace courier {

// Performs the request's action and answers the result object.
nlohmann::json dispatch(Client& client, const Actions& actions);

// Looks for the request's marker in the page's static texts for up to 3 s.
bool markerSearch(Client& client);

// The rows whose identifier occurs exactly once, in order, as {"id", "title"} objects.
nlohmann::json listedRows(const std::vector<TaskRow>& rows);

}  // namespace courier
