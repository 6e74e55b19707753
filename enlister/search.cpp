#include "enlister/search.h"

#include <algorithm>
#include <vector>

#include "platform/ax.h"
#include "platform/text.h"

namespace enlister {

namespace {

// Roles whose insides hold no control of the flow, or too many elements to read.
const std::vector<std::string> kNoDescentRoles = {"AXMenuBar",  "AXSheet",      "AXTextField",
                                                  "AXTextArea", "AXStaticText", "AXImage",
                                                  "AXTable",    "AXBrowser"};

const platform::WalkRules& searchRules() {
  static const platform::WalkRules rules = [] {
    platform::WalkRules r;
    r.order = platform::WalkOrder::DepthFirst;
    r.mostNodes = kSearchLimit;
    r.closedRoles = kNoDescentRoles;
    // A children value that is not a list of elements counts as no children.
    r.children = platform::ListPolicy::Strict;
    r.attributes = std::vector<std::string>(std::begin(kSearched), std::end(kSearched));
    r.countUnreadable = true;
    return r;
  }();
  return rules;
}

}  // namespace

platform::Walked search(const Element& root, const platform::WalkVisitor& visit) {
  return platform::walk(root, searchRules(), visit);
}

std::vector<std::optional<platform::WalkNode>> findEach(const Element& root,
                                                        const std::vector<Predicate>& predicates) {
  std::vector<std::optional<platform::WalkNode>> found(predicates.size());
  size_t open = predicates.size();
  search(root, [&](const platform::WalkNode& node) {
    for (size_t i = 0; i < predicates.size(); ++i)
      if (!found[i] && predicates[i](node)) {
        found[i] = node;
        --open;
      }
    return open == 0 ? platform::WalkStep::Stop : platform::WalkStep::Enter;
  });
  return found;
}

std::optional<platform::WalkNode> find(const Element& root, const Predicate& predicate) {
  return findEach(root, {predicate}).front();
}

namespace {

// The element is of `role` and one of its label attributes, read as text, `matches`.
template <class Matches>
bool hasLabel(const platform::WalkNode& node, const std::string& role, const Matches& matches) {
  if (node.role != role) return false;
  for (const char* name : platform::kLabelAttributes) {
    auto shown = node.row[name].text();
    if (shown && matches(*shown)) return true;
  }
  return false;
}

}  // namespace

Predicate isLabelled(const std::string& role, const std::string& label) {
  return [role, label](const platform::WalkNode& node) {
    return hasLabel(node, role, [&](const std::string& shown) { return shown == label; });
  };
}

Predicate isNamed(const std::string& role, const std::string& name) {
  return [role, composed = platform::nfc(name)](const platform::WalkNode& node) {
    return hasLabel(node, role,
                    [&](const std::string& shown) { return platform::nfc(shown) == composed; });
  };
}

std::optional<platform::WalkNode> labelled(const Element& root, const std::string& role,
                                           const std::string& label) {
  return find(root, isLabelled(role, label));
}

}  // namespace enlister
