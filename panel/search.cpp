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
// A list not there is empty.
std::vector<Element> elementsOf(const platform::Answer& list) {
  const platform::Value* value = list.value();
  return value ? elementsOf(*value) : std::vector<Element>{};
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

namespace {

// One search: the nodes examined from `starts`, at most `most` of them, matched against
// `wanted`. `seen` is how many of the wanted are found already (by the caller, on a node it
// examined itself).
struct Search {
  const std::vector<Wanted>& wanted;
  std::vector<std::optional<Element>> found;
  size_t missing;
  std::optional<Found> last;  // the node that was examined last, when it matched

  // Takes an examined node; true when the search is over.
  bool examine(const Element& element, const std::optional<std::string>& role,
               const std::optional<std::string>& identifier) {
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (found[i] || identifier != wanted[i].identifier) continue;
      if (wanted[i].role && role != *wanted[i].role) continue;
      found[i] = element;
      --missing;
      if (wanted[i].ends) return true;
    }
    return missing == 0;
  }

  void run(const std::vector<Element>& starts, size_t most) {
    if (missing == 0) return;
    platform::WalkRules rules;
    rules.order = platform::WalkOrder::BreadthFirst;
    rules.mostNodes = most;
    rules.closedRoles.assign(kNoDescentRoles.begin(), kNoDescentRoles.end());
    rules.children = ListPolicy::Lenient;
    rules.attributes = {"AXRole", "AXIdentifier", "AXChildren"};
    platform::walk(starts, rules, [&](const platform::WalkNode& node) {
      if (!node.row.complete()) return platform::WalkStep::Skip;
      const auto role = node.row["AXRole"].text();
      if (!examine(node.element, role, node.row["AXIdentifier"].text()))
        return platform::WalkStep::Enter;
      last = Found{node.element, role.value_or(""), elementsOf(node.row["AXChildren"])};
      return platform::WalkStep::Stop;
    });
  }
};

bool isNoDescentRole(const std::string& role) {
  return isOneOf(role, kNoDescentRoles);
}

}  // namespace

std::optional<Element> controlWithIdentifier(const std::vector<Element>& starts,
                                             const std::string& identifier,
                                             const std::optional<std::string>& role) {
  return controlsWithIdentifiers(starts, {{identifier, role}}).front();
}

std::optional<Found> foundWithIdentifier(const std::vector<Element>& starts,
                                         const std::string& identifier) {
  std::vector<Wanted> wanted = {{identifier, std::nullopt}};
  Search search{wanted, std::vector<std::optional<Element>>(1), 1, std::nullopt};
  search.run(starts, kSearchLimit);
  return search.last;
}

std::vector<std::optional<Element>> controlsWithIdentifiers(const std::vector<Element>& starts,
                                                            const std::vector<Wanted>& wanted) {
  Search search{wanted, std::vector<std::optional<Element>>(wanted.size()), wanted.size(),
                std::nullopt};
  search.run(starts, kSearchLimit);
  return search.found;
}

std::vector<std::optional<Element>> controlsWithIdentifiers(const Found& top,
                                                            const std::string& topIdentifier,
                                                            const std::vector<Wanted>& wanted) {
  Search search{wanted, std::vector<std::optional<Element>>(wanted.size()), wanted.size(),
                std::nullopt};
  // The top was the first element examined; what the search read of it is taken as read.
  if (search.examine(top.element, top.role, topIdentifier) || isNoDescentRole(top.role))
    return search.found;
  search.run(top.children, kSearchLimit - 1);
  return search.found;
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
