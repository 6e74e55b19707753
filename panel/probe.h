// The probe of panel-pilot's recognisers (`panel-pilot probe CLIENT.app`): one line per search
// of a run that needs no act, on the client's open panel as it is. Reads only.
#pragma once

#include <string>

#include "panel/conditions.h"

namespace panel {

std::string probe(PanelState& state);

}  // namespace panel
