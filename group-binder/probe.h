// The probe of group-binder's recognisers (`group-binder probe WorkBuddy.app`): one line per
// search of its flows that needs no act, on WorkBuddy's window as it is. Reads only.
#pragma once

#include <string>

#include "group-binder/workbuddy.h"

namespace binder {

std::string probe(const WorkBuddy& wb);

}  // namespace binder
