// Hit testing by frames and stacking order.
#include <algorithm>

#include "simdesk/model.h"

namespace simdesk {
namespace {

// The right and bottom edges are outside: a frame at x 10 with width 20 holds 10 but not 30, so of
// two elements side by side only one takes a point on their shared edge. A missing, mistyped or
// empty frame holds no point.
bool contains(const Node& n, Point at) {
  const Value* pos = n.attr("AXPosition");
  const Value* size = n.attr("AXSize");
  if (!pos || !size) return false;
  const Point* p = pos->as<Point>();
  const platform::Size* s = size->as<platform::Size>();
  if (!p || !s || s->width <= 0 || s->height <= 0) return false;
  return at.x >= p->x && at.x < p->x + s->width && at.y >= p->y && at.y < p->y + s->height;
}

// Tests presence only, so an element with a zero size counts as framed and, holding no point,
// hides its children from the search.
bool hasFrame(const Node& n) {
  return n.attr("AXPosition") && n.attr("AXSize");
}

}  // namespace

// Answers the deepest element at the point, or 0. An element without a frame is passed through to
// its children but is never the answer itself.
NodeId Model::hitNode(const Node& n, Point at, bool gatedApp) const {
  if (n.hidden) return 0;
  // An element with a frame clips what it holds: a row scrolled out of its list is not shown.
  if (hasFrame(n) && !contains(n, at)) return 0;
  // Children are tried last to first, so where siblings overlap the later one wins. With gatedApp
  // set, a web area answers for itself and its content is not searched.
  if (!(gatedApp && n.role == "AXWebArea")) {
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
      if (const Node* c = node(*it))
        if (NodeId found = hitNode(*c, at, gatedApp)) return found;
  }
  return contains(n, at) ? n.id : 0;
}

// Menus ignore the gate. For windows, throughGate lifts it: State::mouse passes true, so clicks
// reach page content in a gated app.
NodeId Model::hitApp(const App& a, Point at, bool throughGate) const {
  if (a.terminated || a.hidden) return 0;
  for (NodeId m : a.menus)  // open menus are above the app's windows
    if (const Node* n = node(m))
      if (NodeId found = hitNode(*n, at, false)) return found;
  for (NodeId w : a.windows) {
    const Node* n = node(w);
    if (!n) continue;
    const Value* m = n->attr("AXMinimized");
    if (m && m->as<bool>() && *m->as<bool>()) continue;
    if (NodeId found = hitNode(*n, at, !throughGate && gated(a))) return found;
  }
  return 0;
}

// With `only` set, no other app is tried, even when that one has nothing at the point.
std::optional<std::pair<Pid, NodeId>> Model::hit(std::optional<Pid> only, Point at,
                                                 bool throughGate) const {
  if (only) {
    const App* a = app(*only);
    if (!a) return std::nullopt;
    NodeId found = hitApp(*a, at, throughGate);
    if (!found) return std::nullopt;
    return std::pair{*only, found};
  }
  // Works on a copy, so the stored stacking stays as it is: with stacking 101, 102, 103 and 103 in
  // front, the search order is 103, 101, 102.
  std::vector<Pid> order = stacking;
  if (front) {
    std::erase(order, *front);
    order.insert(order.begin(), *front);
  }
  for (Pid pid : order)
    if (const App* a = app(pid))
      if (NodeId found = hitApp(*a, at, throughGate)) return std::pair{pid, found};
  return std::nullopt;
}

}  // namespace simdesk
