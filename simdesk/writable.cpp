// The writable attributes: where each may be written, whether it takes only a boolean, and what
// writing it does (the model's own operations, as for any other change).
#include "simdesk/writable.h"

#include <string_view>

namespace simdesk {
namespace {

enum class On { App, Node, Window, Text };  // Node: any node, windows included

struct Rule {
  std::string_view name;
  On on;
  bool flag;  // takes a boolean only: another kind answers -25201
  void (*write)(const Write& w);
};

bool flagOf(const Write& w) {
  return *w.value.as<bool>();
}

void storeValue(const Write& w, std::string_view name) {
  w.node->setAttr(std::string(name), w.value);
}

constexpr Rule kRules[] = {
    {"AXManualAccessibility", On::App, true,
     [](const Write& w) { w.app.manualAccessibility = flagOf(w); }},
    {"AXEnhancedUserInterface", On::App, true,
     [](const Write& w) { w.app.manualAccessibility = flagOf(w); }},
    {"AXFrontmost", On::App, true,
     [](const Write& w) {
       if (flagOf(w)) w.s.model.setFront(w.app.pid);
     }},
    {"AXFocused", On::Node, true,
     [](const Write& w) { w.s.setFocused(*w.node, flagOf(w), w.tool); }},
    {"AXMain", On::Window, true, [](const Write& w) { w.s.setMain(w.app, w.node->id, flagOf(w)); }},
    {"AXMinimized", On::Window, true, [](const Write& w) { storeValue(w, "AXMinimized"); }},
    {"AXValue", On::Text, false,
     [](const Write& w) { w.s.setValue(w.node->id, w.value, w.tool, State::ValueBy::Input); }},
    {"AXSelected", On::Node, false, [](const Write& w) { storeValue(w, "AXSelected"); }},
    {"AXExpanded", On::Node, false, [](const Write& w) { storeValue(w, "AXExpanded"); }},
    {"AXSelectedChildren", On::Node, false,
     [](const Write& w) { storeValue(w, "AXSelectedChildren"); }},
};

bool covers(const Rule& rule, const Write& w) {
  switch (rule.on) {
    case On::App:
      return !w.node;
    case On::Node:
      return w.node;
    case On::Window:
      return w.node && w.s.model.isWindow(*w.node);
    case On::Text:
      return w.node && isTextRole(w.node->role);
  }
  return false;
}

}  // namespace

std::optional<AXError> writeByRule(const Write& w, const std::string& name) {
  for (const Rule& rule : kRules) {
    if (rule.name != name || !covers(rule, w)) continue;
    if (rule.flag && !w.value.as<bool>()) return platform::kAXErrorIllegalArgument;
    rule.write(w);
    return platform::kAXErrorSuccess;
  }
  return std::nullopt;
}

}  // namespace simdesk
