// Read-only queries over the client's element tree. None of them fails: a refused read or a
// value of the wrong kind counts as absent and gives the empty value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/polling.h"

namespace courier {

using platform::Element;

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Bounds of the walks: client pages are large and every read is a message to the client.
inline constexpr size_t kMostNodes = 4800;
inline constexpr size_t kMostAncestors = 55;
// The run-loop slice of every deadline polling, and the default time-out of `wait`.
inline constexpr double kSlice = 0.14;
inline constexpr double kDefaultWait = 4;

// The attribute's value when it is text, else "".
std::string text(const Element& element, const std::string& attribute);
std::string role(const Element& element);
// The raw value, or none when the read fails.
std::optional<platform::Value> attr(const Element& element, const std::string& attribute);
// The attribute's value when it is a boolean, else none.
std::optional<bool> truth(const Element& element, const std::string& attribute);
// AXDOMClassList when it is a list of texts, else empty.
std::vector<std::string> cls(const Element& element);
// Some class equals `name` or begins with `name` + "-".
bool has(const Element& element, std::string_view name);
// The class list holds `name` exactly.
bool hasExactly(const Element& element, std::string_view name);
// Some class contains `part` anywhere in it (hashed class names carry their stem inside).
bool classContains(const Element& element, std::string_view part);
// AXChildren when it is a list of elements, else empty.
std::vector<Element> children(const Element& element);
std::optional<Element> parent(const Element& element);
// The first non-empty text of AXTitle, AXDescription, AXValue, untrimmed.
std::string label(const Element& element);
// One of the label attributes is a non-empty text equal to one of `names`.
bool match(const Element& element, const std::vector<std::string>& names);
// `root` and its descendants in pre-order, at most kMostNodes; static texts, images, text
// areas, text fields and menu bars are not entered.
std::vector<Element> nodes(const Element& root);
// Visits the elements of nodes(root) in the same order, each with the role the walk read for
// it, until `visit` answers true. Searches use it to stop at the first hit and to reuse the
// role instead of reading it a second time.
template <class Visit>
void walk(const Element& root, Visit&& visit);
// The on-screen rectangle; none without a position, a size, or with an empty size.
std::optional<Rect> frame(const Element& element);
std::optional<platform::Point> point(const Element& element);
// The element and its ancestors, nearest first, at most kMostAncestors entries.
std::vector<Element> ancestry(const std::optional<Element>& element);
// Trimmed at both ends of white space, line breaks, U+FEFF and U+200B.
std::string clean(std::string_view text);

bool isLeafRole(std::string_view role);

template <class Visit>
void walk(const Element& root, Visit&& visit) {
  size_t visited = 0;
  std::vector<Element> stack{root};
  while (!stack.empty() && visited < kMostNodes) {
    Element current = stack.back();
    stack.pop_back();
    ++visited;
    std::string currentRole = role(current);
    if (visit(current, currentRole)) return;
    if (visited >= kMostNodes || isLeafRole(currentRole)) continue;
    auto kids = children(current);
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
}

// The first element of nodes(root) that `test(element, role)` accepts, read by a walk that
// stops there.
template <class Test>
std::optional<Element> firstOf(const Element& root, Test&& test) {
  std::optional<Element> found;
  walk(root, [&](const Element& element, const std::string& elementRole) {
    if (test(element, elementRole)) found = element;
    return found.has_value();
  });
  return found;
}

// The first element of nodes(root) with this role.
std::optional<Element> firstWithRole(const Element& root, std::string_view wanted);

// Deadline polling: evaluates `body` at once and again after each slice until it yields a
// value; once a slice ends at or past the deadline it is not evaluated again.
template <class Body>
auto wait(platform::Platform& desk, double timeout, Body&& body) -> decltype(body()) {
  return platform::pollUntil(desk, timeout, kSlice, std::forward<Body>(body));
}

template <class Body>
auto wait(platform::Platform& desk, Body&& body) -> decltype(body()) {
  return wait(desk, kDefaultWait, std::forward<Body>(body));
}

}  // namespace courier
