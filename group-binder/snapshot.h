// Every decision is taken on a fresh, flat snapshot of WorkBuddy's window: one Node per element,
// read in one request, in depth-first pre-order. Nothing here acts on WorkBuddy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax.h"
#include "platform/platform.h"
#include "platform/polling.h"

namespace binder {

using platform::Element;

// A copy of the attributes of one element. A missing attribute, or one of another kind, gives
// empty text (also for a number in AXValue), an absent `enabled` and no children.
struct Node {
  Element element;
  std::string role;
  std::string subrole;
  std::string title;
  std::string description;
  std::string value;
  std::string placeholder;
  std::optional<bool> enabled;
  std::vector<Element> children;

  // The eight attributes above, in this order, read together for every element.
  static const std::vector<std::string>& keys();

  // Its title or description is one of `labels`, or it is a static text whose value is.
  bool labelled(const std::vector<std::string>& labels) const;
};

using Snapshot = std::vector<Node>;

// Roles whose children are never read: rich editors and sheets would inflate the snapshot.
bool isNoDescentRole(std::string_view role);

// Most elements one snapshot reads; a page that holds more is still loading or changing.
inline constexpr size_t kSnapshotLimit = 2400;

// The Node made from the row of one multiple-attribute request for Node::keys(); nothing unless
// the row is complete (the request answered, with one value for each key).
std::optional<Node> nodeFrom(const Element& element, const platform::Row& row);
// One request for the element's eight attributes.
std::optional<Node> readNode(const Element& element);

// `root` and everything below it that can be read, at most kSnapshotLimit nodes; fails with the
// page-changing message when an element remains to be read after the limit. An element that
// cannot be read is left out with everything below it.
Snapshot snapshot(const Element& root);

// The first node with one of `roles` that is labelled with `labels`.
const Node* labelled(const Snapshot& nodes, const std::vector<std::string>& roles,
                     const std::vector<std::string>& labels);

// Equal after both are composed (NFC); case-sensitive, untrimmed.
bool sameName(std::string_view a, std::string_view b);
// `text` is, up to canonical equivalence, one of `labels`.
bool among(std::string_view text, const std::vector<std::string>& labels);

// The nodes of `nodes` from `top` on that lie below it (itself first): in a pre-order snapshot
// they follow it directly, so a part of the page needs no second walk.
Snapshot subtree(const Snapshot& nodes, const Node& top);

inline constexpr double kSlice = 0.12;

// Deadline polling with 0.12 s slices: `body` at once and again after each slice until it yields
// a value; never again once a slice ends at or past the deadline. A failure of `body` ends the
// wait and goes on.
template <class Body>
auto waitFor(platform::Platform& desktop, double timeout, Body&& body)
    -> platform::polling::Yield<Body> {
  return platform::pollUntil(desktop, timeout, kSlice, std::forward<Body>(body));
}
// The same wait, its condition named for the desktop's trace.
template <class Body>
auto waitFor(platform::Platform& desktop, double timeout, const std::string& condition, Body&& body)
    -> platform::polling::Yield<Body> {
  return platform::pollUntil(desktop, timeout, kSlice, condition, std::forward<Body>(body));
}

}  // namespace binder
