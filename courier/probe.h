// The probe of agent-courier's recognisers (request action "probe", with the request's usual
// fields: the provider, the bundle and the project): one line per search of its flows that needs
// no act, on the client as it is, answered as {"probe": [LINE, ...]}. Reads only: the client is
// not even brought forward.
#pragma once

#include <nlohmann/json.hpp>

#include "courier/client.h"

namespace courier {

nlohmann::json probe(Client& client);

}  // namespace courier
