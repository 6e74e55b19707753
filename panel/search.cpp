#include "panel/search.h"

#include <algorithm>
#include <array>

#include "platform/ax.h"
#include "platform/bundle.h"
#include "platform/tree.h"

namespace panel {

namespace {

using platform::ListPolicy;

constexpr std::array<const char*, 5> kNoDescentRoles = {"AXWebArea", "AXBrowser", "AXOutline",
                                                        "AXTable", "AXMenuBar"};
constexpr std::array<const char*, 3> kSelectionContainers = {"AXList", "AXOutline", "AXTable"};

template <size_t N>
bool isOneOf(const std::string& role, const std::array<const char*, N>& set) {
  return std::any_of(set.begin(), set.end(), [&](const char* member) { return role == member; });
}

// Lists of panel-pilot pass over an entry that is not an element.
std::vector<Element> elementsOf(const platform::Value& list) {
  return platform::elementsOf(list, ListPolicy::Lenient).value_or(std::vector<Element>{});
}

}  // namespace

std::optional<platform::Value> value(const std::optional<Element>& element,
                                     const std::string& attribute) {
  if (!element) return std::nullopt;
  return platform::readValue(*element, attribute);
}

std::optional<Element> elementValue(const std::optional<Element>& element,
                                    const std::string& attribute) {
  if (!element) return std::nullopt;
  return platform::readElement(*element, attribute);
}

std::optional<std::string> textValue(const std::optional<Element>& element,
                                     const std::string& attribute) {
  if (!element) return std::nullopt;
  return platform::readText(*element, attribute);
}

std::vector<Element> windows(const Element& application) {
  return platform::readElements(application, "AXWindows", ListPolicy::Lenient)
      .value_or(std::vector<Element>{});
}

std::optional<Element> controlWithIdentifier(const std::vector<Element>& starts,
                                             const std::string& identifier,
                                             const std::optional<std::string>& role) {
  return controlsWithIdentifiers(starts, {{identifier, role}}).front();
}

std::vector<std::optional<Element>> controlsWithIdentifiers(const std::vector<Element>& starts,
                                                            const std::vector<Wanted>& wanted) {
  platform::WalkRules rules;
  rules.order = platform::WalkOrder::BreadthFirst;
  rules.mostNodes = kSearchLimit;
  rules.closedRoles.assign(kNoDescentRoles.begin(), kNoDescentRoles.end());
  rules.children = ListPolicy::Lenient;
  rules.attributes = {"AXRole", "AXIdentifier", "AXChildren"};
  std::vector<std::optional<Element>> found(wanted.size());
  size_t missing = wanted.size();
  platform::walk(starts, rules, [&](const platform::WalkNode& node) {
    if (!node.readable) return platform::WalkStep::Skip;
    const auto entryRole = platform::textOf(node.values[0]);
    const auto entryIdentifier = platform::textOf(node.values[1]);
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (found[i] || entryIdentifier != wanted[i].identifier) continue;
      if (wanted[i].role && entryRole != *wanted[i].role) continue;
      found[i] = node.element;
      --missing;
    }
    return missing == 0 ? platform::WalkStep::Stop : platform::WalkStep::Enter;
  });
  return found;
}

bool within(const std::optional<Element>& element, const std::optional<Element>& ancestor) {
  return platform::reaches(element, ancestor, kAncestryLimit);
}

void collectSelectedPaths(const std::optional<Element>& element, std::set<std::string>& paths,
                          int depth, bool inSelection) {
  if (!element || depth > kSelectionDepth) return;
  if (inSelection) {
    std::optional<std::string> url;
    if (auto v = value(element, "AXURL")) {
      if (const auto* u = v->as<platform::Url>()) url = u->text;
      if (const auto* s = v->as<std::string>()) url = *s;
    }
    if (url) {
      if (auto path = platform::pathOfFileUrl(*url)) {
        if (auto canonical = platform::canonicalPath(*path)) paths.insert(*canonical);
      }
    }
  }
  const std::string role = textValue(element, "AXRole").value_or("");
  const bool container = isOneOf(role, kSelectionContainers);
  auto followed = value(element, container ? "AXSelectedChildren" : "AXChildren");
  if (!followed) return;
  const auto* items = followed->as<platform::Value::List>();
  if (!items || items->size() > kSelectionFanOut) return;
  for (const auto& child : elementsOf(*followed))
    collectSelectedPaths(child, paths, depth + 1, inSelection || container);
}

}  // namespace panel
