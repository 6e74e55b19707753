#include "group-binder/snapshot.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "group-binder/interaction_error.h"
#include "group-binder/messages.h"
#include "platform/ax.h"
#include "platform/text.h"
#include "platform/tree.h"

namespace binder {

namespace {

const std::vector<std::string> kNoDescentRoles = {"AXTextArea", "AXTextField", "AXStaticText",
                                                  "AXMenuBar",  "AXSheet",     "AXImage"};

}  // namespace

const std::vector<std::string>& Node::keys() {
  static const std::vector<std::string> names = {"AXRole",        "AXSubrole", "AXTitle",
                                                 "AXDescription", "AXValue",   "AXPlaceholderValue",
                                                 "AXEnabled",     "AXChildren"};
  return names;
}

bool Node::labelled(const std::vector<std::string>& labels) const {
  return among(title, labels) || among(description, labels) ||
         (role == "AXStaticText" && among(value, labels));
}

bool isNoDescentRole(std::string_view role) {
  return std::find(kNoDescentRoles.begin(), kNoDescentRoles.end(), role) != kNoDescentRoles.end();
}

std::optional<Node> nodeFrom(const Element& element, const platform::Row& row) {
  if (!row.complete()) return std::nullopt;
  auto text = [&](const char* name) { return row[name].text().value_or(""); };
  return Node{
      element,
      text("AXRole"),
      text("AXSubrole"),
      text("AXTitle"),
      text("AXDescription"),
      text("AXValue"),
      text("AXPlaceholderValue"),
      row["AXEnabled"].truth(),
      row["AXChildren"].elements(platform::ListPolicy::Strict).value_or(std::vector<Element>{})};
}

std::optional<Node> readNode(const Element& element) {
  return nodeFrom(element, platform::readRow(element, Node::keys()));
}

Snapshot snapshot(const Element& root) {
  platform::WalkRules rules;
  rules.order = platform::WalkOrder::DepthFirst;
  rules.mostNodes = kSnapshotLimit;
  rules.closedRoles = kNoDescentRoles;
  rules.attributes = Node::keys();
  rules.countUnreadable = false;  // an element that cannot be read is simply not there
  Snapshot out;
  auto walked = platform::walk(root, rules, [&](const platform::WalkNode& visited) {
    auto node = nodeFrom(visited.element, visited.row);
    if (!node) return platform::WalkStep::Skip;
    out.push_back(std::move(*node));
    return platform::WalkStep::Enter;
  });
  if (walked.end == platform::WalkEnd::LimitReached) fail(kPageChanging);
  return out;
}

const Node* labelled(const Snapshot& nodes, const std::vector<std::string>& roles,
                     const std::vector<std::string>& labels) {
  for (const auto& n : nodes)
    if (std::find(roles.begin(), roles.end(), n.role) != roles.end() && n.labelled(labels))
      return &n;
  return nullptr;
}

bool sameName(std::string_view a, std::string_view b) {
  return platform::nfc(a) == platform::nfc(b);
}

bool among(std::string_view text, const std::vector<std::string>& labels) {
  const std::string composed = platform::nfc(text);
  return std::any_of(labels.begin(), labels.end(),
                     [&](const std::string& label) { return platform::nfc(label) == composed; });
}

Snapshot subtree(const Snapshot& nodes, const Node& top) {
  auto key = [](const Element& e) { return std::tuple(e.owner, e.pid, e.id); };
  Snapshot out;
  auto at = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return &n == &top; });
  if (at == nodes.end()) return out;
  std::set<std::tuple<platform::Platform*, platform::Pid, uint64_t>> below;
  for (auto it = at; it != nodes.end(); ++it) {
    if (it != at && !below.count(key(it->element))) break;
    out.push_back(*it);
    if (!isNoDescentRole(it->role))
      for (const auto& child : it->children) below.insert(key(child));
  }
  return out;
}

}  // namespace binder
