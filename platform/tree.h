// The one bounded walk over an element tree. Each tool gives its own bounds (order, node limit,
// roles not entered, visited set, deadline, what to read per node) and maps how the walk ended
// to what its rules say: a list cut short, a failure, or "not found".
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax.h"
#include "platform/platform.h"

namespace platform {

enum class WalkOrder {
  // Depth first, parents before children, children in the order of "AXChildren" (the starts
  // too): document order.
  DepthFirst,
  // Depth first with children (and starts) pushed in their order, so the last is visited first.
  DepthFirstLastChildFirst,
  // Level by level, children in their order.
  BreadthFirst,
};

struct WalkRules {
  WalkOrder order = WalkOrder::DepthFirst;
  // The most nodes visited. The walk ends with LimitReached when another node is due after
  // that many.
  size_t mostNodes = std::numeric_limits<size_t>::max();
  // Nodes with these roles are visited, their children never read.
  std::vector<std::string> closedRoles;
  // How a children list with an entry that is not an element is taken.
  ListPolicy children = ListPolicy::Strict;
  // A repeated element (the same element reached twice) is visited once.
  bool visitOnce = false;
  // A time on the platform's clock; the walk ends with DeadlinePassed when a node is due once
  // the clock is no longer before it.
  std::optional<double> deadline;
  // Empty: each node costs a read of "AXRole" and, when it is entered, one of "AXChildren".
  // Otherwise: one multiple-attribute read of these names per node; they must include
  // "AXRole" and "AXChildren", whose slots give the role and the children.
  std::vector<std::string> attributes;
  // Reads every node's attributes (its row, or its role and children) through this look when
  // one is given: a later read of the same element in the look is answered from what the walk
  // read.
  Look* look = nullptr;
  // With `attributes`: a node whose read failed (or answered the wrong number of values)
  // counts towards `mostNodes`. It is never entered.
  bool countUnreadable = true;
};

struct WalkNode {
  Element element;
  std::string role;  // "" when unreadable or not text
  // With `attributes`: the node's answers, looked up by name (`node.row["AXTitle"].text()`).
  // Without: a row of no names.
  Row row;
  // The read succeeded with one value per requested name (always true without `attributes`).
  bool readable() const { return row.names().empty() || row.complete(); }
};

// What the visitor wants next.
enum class WalkStep { Enter, Skip, Stop };  // Skip: not this node's children

enum class WalkEnd {
  Done,            // every reachable node within the rules was visited
  Stopped,         // the visitor answered Stop
  LimitReached,    // a node was due after `mostNodes` visits
  DeadlinePassed,  // a node was due at or after the deadline
};

struct Walked {
  WalkEnd end = WalkEnd::Done;
  size_t visited = 0;  // the nodes given to the visitor
};

using WalkVisitor = std::function<WalkStep(const WalkNode&)>;

// Walks from `starts` under `rules`, giving each node to `visit`. The limit and the deadline
// are checked before each node is taken, so nothing is read once either is reached. Without
// `attributes`, the children of the node that reaches the limit are read only when no other
// node is due (to tell a complete walk from a cut one).
Walked walk(const std::vector<Element>& starts, const WalkRules& rules, const WalkVisitor& visit);
Walked walk(const Element& root, const WalkRules& rules, const WalkVisitor& visit);

}  // namespace platform
