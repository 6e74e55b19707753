// What a tool may write on the desktop, one rule per attribute and kind of element (internal to
// simdesk).
#pragma once

#include <optional>
#include <string>

#include "simdesk/state.h"

namespace simdesk {

// One write: the element (the application element when `node` is none), the value, the tool.
struct Write {
  State& s;
  App& app;
  Node* node;
  const Value& value;
  const std::string& tool;
};

// The answer of the rule for this attribute on this element, done; none when no rule covers it
// (the element then answers by whether it has the attribute at all).
std::optional<AXError> writeByRule(const Write& w, const std::string& name);

}  // namespace simdesk
