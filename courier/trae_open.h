// Opening a TRAE project: the Agent window shows the page of the project's bot, whose header
// carries the project's title beside its details button. Only the project's own chat entry,
// inside the scope that namedScope confirmed, is ever pressed; success is what the page shows.
#pragma once

#include "courier/client.h"

namespace courier {

// "openProject"; when the press is not taken, focuses the entry and posts Space once.
void openTraeProject(Client& client);

// The page's header shows the request's project: its title sits next to a details button;
// `byIdentity`: the header also carries the project's folder or identifier, which tells it from
// another project of the same name.
bool showingProject(Client& client, bool byIdentity = false);

}  // namespace courier
