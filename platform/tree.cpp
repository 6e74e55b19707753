#include "platform/tree.h"

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

namespace platform {

namespace {

// The nodes still due, in the order the rules take them.
class Frontier {
 public:
  explicit Frontier(WalkOrder order) : order_(order) {}
  bool empty() const { return due_.empty(); }
  Element take() {
    Element next;
    if (order_ == WalkOrder::BreadthFirst) {
      next = due_.front();
      due_.pop_front();
    } else {
      next = due_.back();
      due_.pop_back();
    }
    return next;
  }
  void add(const std::vector<Element>& elements) {
    if (order_ == WalkOrder::DepthFirst)
      due_.insert(due_.end(), elements.rbegin(), elements.rend());
    else
      due_.insert(due_.end(), elements.begin(), elements.end());
  }

 private:
  WalkOrder order_;
  std::deque<Element> due_;
};

}  // namespace

Walked walk(const std::vector<Element>& starts, const WalkRules& rules, const WalkVisitor& visit) {
  Walked walked;
  if (starts.empty()) return walked;
  Platform* clock = starts.front().owner;
  const bool batched = !rules.attributes.empty();
  auto closed = [&](const std::string& role) {
    return std::find(rules.closedRoles.begin(), rules.closedRoles.end(), role) !=
           rules.closedRoles.end();
  };

  Frontier frontier(rules.order);
  frontier.add(starts);
  std::set<std::pair<Pid, uint64_t>> seen;
  size_t counted = 0;
  while (!frontier.empty()) {
    if (counted >= rules.mostNodes) return {WalkEnd::LimitReached, walked.visited};
    if (rules.deadline && clock && !(clock->now() < *rules.deadline))
      return {WalkEnd::DeadlinePassed, walked.visited};
    Element element = frontier.take();
    if (rules.visitOnce && !seen.insert({element.pid, element.id}).second) continue;

    WalkNode node;
    node.element = element;
    std::optional<std::vector<Element>> children;
    if (batched) {
      node.row = readRow(element, rules.attributes, rules.look);
      if (node.row.complete()) {
        node.role = node.row["AXRole"].text().value_or("");
        children = node.row["AXChildren"].elements(rules.children);
      }
      if (node.row.complete() || rules.countUnreadable) ++counted;
    } else {
      node.role = readAttribute(element, "AXRole", rules.look).text().value_or("");
      ++counted;
    }

    ++walked.visited;
    WalkStep step = visit(node);
    if (step == WalkStep::Stop) return {WalkEnd::Stopped, walked.visited};
    if (step == WalkStep::Skip || !node.readable() || closed(node.role)) continue;
    if (!batched) {
      // The node that fills the walk is not entered while others are due: its children would
      // never be visited. When it is the last one due, its children tell whether the walk
      // was complete.
      if (counted >= rules.mostNodes && !frontier.empty()) continue;
      children = readAttribute(element, "AXChildren", rules.look).elements(rules.children);
    }
    if (children) frontier.add(*children);
  }
  return walked;
}

Walked walk(const Element& root, const WalkRules& rules, const WalkVisitor& visit) {
  return walk(std::vector<Element>{root}, rules, visit);
}

}  // namespace platform
