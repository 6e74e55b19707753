#include "courier/queries.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace courier {

namespace {

constexpr std::array<std::string_view, 3> kLabelAttributes = {"AXTitle", "AXDescription",
                                                              "AXValue"};
constexpr std::array<std::string_view, 5> kLeafRoles = {"AXStaticText", "AXImage", "AXTextArea",
                                                        "AXTextField", "AXMenuBar"};

}  // namespace

bool isLeafRole(std::string_view role) {
  return std::find(kLeafRoles.begin(), kLeafRoles.end(), role) != kLeafRoles.end();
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

std::string text(const Element& element, const std::string& attribute) {
  auto value = attr(element, attribute);
  if (!value) return {};
  const auto* s = value->as<std::string>();
  return s ? *s : std::string();
}

std::string role(const Element& element) {
  return text(element, "AXRole");
}

std::optional<platform::Value> attr(const Element& element, const std::string& attribute) {
  auto read = platform::copyAttribute(element, attribute);
  if (!read.ok()) return std::nullopt;
  return std::move(read.value);
}

std::optional<bool> truth(const Element& element, const std::string& attribute) {
  auto value = attr(element, attribute);
  const auto* b = value ? value->as<bool>() : nullptr;
  if (!b) return std::nullopt;
  return *b;
}

std::vector<std::string> cls(const Element& element) {
  auto value = attr(element, "AXDOMClassList");
  const auto* list = value ? value->as<platform::Value::List>() : nullptr;
  if (!list) return {};
  std::vector<std::string> out;
  for (const auto& entry : *list) {
    const auto* s = entry.as<std::string>();
    if (!s) return {};
    out.push_back(*s);
  }
  return out;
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
  auto value = attr(element, "AXChildren");
  const auto* list = value ? value->as<platform::Value::List>() : nullptr;
  if (!list) return {};
  std::vector<Element> out;
  out.reserve(list->size());
  for (const auto& entry : *list) {
    const auto* e = entry.as<Element>();
    if (!e) return {};
    out.push_back(*e);
  }
  return out;
}

std::optional<Element> parent(const Element& element) {
  auto value = attr(element, "AXParent");
  const auto* e = value ? value->as<Element>() : nullptr;
  if (!e || !e->valid()) return std::nullopt;
  return *e;
}

std::string label(const Element& element) {
  for (auto name : kLabelAttributes) {
    auto value = text(element, std::string(name));
    if (!value.empty()) return value;
  }
  return {};
}

bool match(const Element& element, const std::vector<std::string>& names) {
  for (auto name : kLabelAttributes) {
    auto value = text(element, std::string(name));
    if (!value.empty() && std::find(names.begin(), names.end(), value) != names.end()) return true;
  }
  return false;
}

std::vector<Element> nodes(const Element& root) {
  std::vector<Element> result;
  std::vector<Element> stack{root};
  while (!stack.empty()) {
    Element current = stack.back();
    stack.pop_back();
    result.push_back(current);
    // Once full, nothing more is added: the last element's role and children are not read.
    if (result.size() >= kMostNodes) break;
    if (isLeafRole(role(current))) continue;
    auto kids = children(current);
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  return result;
}

std::optional<Rect> frame(const Element& element) {
  auto position = attr(element, "AXPosition");
  if (!position || position->empty()) return std::nullopt;
  auto size = attr(element, "AXSize");
  if (!size || size->empty()) return std::nullopt;
  const auto* p = position->as<platform::Point>();
  const auto* s = size->as<platform::Size>();
  if (!p || !s) return std::nullopt;
  if (!(s->width > 0 && s->height > 0)) return std::nullopt;
  return Rect{p->x, p->y, s->width, s->height};
}

std::optional<platform::Point> point(const Element& element) {
  auto rect = frame(element);
  if (!rect) return std::nullopt;
  return platform::Point{rect->x + rect->width / 2, rect->y + rect->height / 2};
}

std::vector<Element> ancestry(const std::optional<Element>& element) {
  std::vector<Element> result;
  std::optional<Element> current = element;
  while (current && current->valid()) {
    result.push_back(*current);
    // The parent of the last entry that fits is never needed.
    if (result.size() >= kMostAncestors) break;
    current = parent(*current);
  }
  return result;
}

std::string clean(std::string_view text) {
  return platform::trim(text, U"\uFEFF\u200B");
}

}  // namespace courier
