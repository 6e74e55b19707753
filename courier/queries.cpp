#include "courier/queries.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace courier {

namespace {

using platform::ListPolicy;

constexpr std::array<std::string_view, 5> kLeafRoles = {"AXStaticText", "AXImage", "AXTextArea",
                                                        "AXTextField", "AXMenuBar"};

}  // namespace

bool isLeafRole(std::string_view role) {
  return std::find(kLeafRoles.begin(), kLeafRoles.end(), role) != kLeafRoles.end();
}

platform::WalkRules pageWalk() {
  platform::WalkRules rules;
  rules.mostNodes = kMostNodes;
  rules.closedRoles.assign(kLeafRoles.begin(), kLeafRoles.end());
  rules.children = ListPolicy::Strict;
  return rules;
}

void walk(const Element& root,
          const std::function<bool(const Element&, const std::string& role)>& visit) {
  platform::walk(root, pageWalk(), [&](const platform::WalkNode& node) {
    return visit(node.element, node.role) ? platform::WalkStep::Stop : platform::WalkStep::Enter;
  });
}

std::vector<Element> nodes(const Element& root) {
  std::vector<Element> result;
  walk(root, [&](const Element& element, const std::string&) {
    result.push_back(element);
    return false;
  });
  return result;
}

std::optional<Element> firstWithRole(const Element& root, std::string_view wanted) {
  std::optional<Element> found;
  walk(root, [&](const Element& element, const std::string& elementRole) {
    if (elementRole != wanted) return false;
    found = element;
    return true;
  });
  return found;
}

std::optional<Element> firstOf(
    const Element& root, const std::function<bool(const Element&, const std::string& role)>& test) {
  std::optional<Element> found;
  walk(root, [&](const Element& element, const std::string& elementRole) {
    if (test(element, elementRole)) found = element;
    return found.has_value();
  });
  return found;
}

std::string text(const Element& element, const std::string& attribute) {
  return platform::readText(element, attribute).value_or("");
}

std::string role(const Element& element) {
  return text(element, "AXRole");
}

std::optional<platform::Value> attr(const Element& element, const std::string& attribute) {
  return platform::readValue(element, attribute);
}

std::optional<bool> truth(const Element& element, const std::string& attribute) {
  return platform::readTruth(element, attribute);
}

std::vector<std::string> cls(const Element& element) {
  return platform::readTexts(element, "AXDOMClassList", ListPolicy::Strict)
      .value_or(std::vector<std::string>{});
}

bool has(const Element& element, std::string_view name) {
  for (const auto& c : cls(element)) {
    if (c == name) return true;
    if (c.size() > name.size() && c.compare(0, name.size(), name) == 0 && c[name.size()] == '-')
      return true;
  }
  return false;
}

bool hasExactly(const Element& element, std::string_view name) {
  auto list = cls(element);
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool classContains(const Element& element, std::string_view part) {
  for (const auto& name : cls(element))
    if (name.find(part) != std::string::npos) return true;
  return false;
}

std::vector<Element> children(const Element& element) {
  return platform::readElements(element, "AXChildren", ListPolicy::Strict)
      .value_or(std::vector<Element>{});
}

std::optional<Element> parent(const Element& element) {
  return platform::readElement(element, "AXParent");
}

std::string label(const Element& element) {
  return platform::firstLabel(element);
}

bool match(const Element& element, const std::vector<std::string>& names) {
  return platform::hasLabel(element, names);
}

std::optional<Rect> frame(const Element& element) {
  return platform::readFrame(element);
}

std::optional<platform::Point> point(const Element& element) {
  auto rect = frame(element);
  if (!rect) return std::nullopt;
  return platform::centre(*rect);
}

std::vector<Element> ancestry(const std::optional<Element>& element) {
  return platform::ancestry(element, kMostAncestors);
}

std::string clean(std::string_view text) {
  return platform::trim(text, U"\uFEFF\u200B");
}

}  // namespace courier
