#include "panel/search.h"

#include <algorithm>
#include <array>
#include <deque>

#include "platform/bundle.h"

namespace panel {

namespace {

constexpr std::array<const char*, 5> kNoDescentRoles = {"AXWebArea", "AXBrowser", "AXOutline",
                                                        "AXTable", "AXMenuBar"};
constexpr std::array<const char*, 3> kSelectionContainers = {"AXList", "AXOutline", "AXTable"};

template <size_t N>
bool isOneOf(const std::string& role, const std::array<const char*, N>& set) {
  return std::any_of(set.begin(), set.end(), [&](const char* member) { return role == member; });
}

std::vector<Element> elementsOf(const platform::Value& list) {
  std::vector<Element> out;
  if (const auto* items = list.as<platform::Value::List>()) {
    for (const auto& item : *items)
      if (const auto* e = item.as<Element>()) out.push_back(*e);
  }
  return out;
}

}  // namespace

std::optional<platform::Value> value(const std::optional<Element>& element,
                                     const std::string& attribute) {
  if (!element) return std::nullopt;
  auto answer = platform::copyAttribute(*element, attribute);
  if (!answer.ok()) return std::nullopt;
  return answer.value;
}

std::optional<Element> elementValue(const std::optional<Element>& element,
                                    const std::string& attribute) {
  auto v = value(element, attribute);
  if (!v) return std::nullopt;
  if (const auto* e = v->as<Element>()) return *e;
  return std::nullopt;
}

std::optional<std::string> textValue(const std::optional<Element>& element,
                                     const std::string& attribute) {
  auto v = value(element, attribute);
  if (!v) return std::nullopt;
  if (const auto* s = v->as<std::string>()) return *s;
  return std::nullopt;
}

std::vector<Element> windows(const Element& application) {
  auto v = value(application, "AXWindows");
  if (!v || !v->as<platform::Value::List>()) return {};
  return elementsOf(*v);
}

std::optional<Element> control(const std::vector<Element>& starts, const std::string& identifier,
                               const std::optional<std::string>& role) {
  std::deque<Element> queue(starts.begin(), starts.end());
  for (int examined = 0; !queue.empty() && examined < kSearchLimit; ++examined) {
    Element entry = queue.front();
    queue.pop_front();
    auto answer = platform::copyAttributes(entry, {"AXRole", "AXIdentifier", "AXChildren"});
    if (!answer.ok() || answer.value.size() < 3) continue;
    const auto* entryRole = answer.value[0].as<std::string>();
    const auto* entryIdentifier = answer.value[1].as<std::string>();
    if (entryIdentifier && *entryIdentifier == identifier &&
        (!role || (entryRole && *entryRole == *role)))
      return entry;
    if (entryRole && isOneOf(*entryRole, kNoDescentRoles)) continue;
    for (const auto& child : elementsOf(answer.value[2])) queue.push_back(child);
  }
  return std::nullopt;
}

bool within(const std::optional<Element>& element, const std::optional<Element>& ancestor) {
  if (!ancestor) return false;
  std::optional<Element> current = element;
  for (int compared = 0; current && compared < kAncestryLimit; ++compared) {
    if (*current == *ancestor) return true;
    if (compared + 1 == kAncestryLimit) break;
    current = elementValue(current, "AXParent");
  }
  return false;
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
