// Scenes that repeat a text elsewhere: a saved name shown in a list, the chosen folder's name
// shown in a form. Hook "copyText" sets attribute "attr" (default AXValue) of node "to" to a text
// taken from attribute "fromAttr" (default AXValue) of node "from", or from the reaction's
// argument "fromArg" (a signal's "folder"); with "part": "lastComponent" only the last path
// component is kept. A source that is not text leaves the target as it is.
#pragma once

#include "simdesk/desktop.h"

namespace simdesk {

// Registers "copyText" (every Desktop does so when made).
void installTextHooks(Desktop& desk);

}  // namespace simdesk
