// Lookups over the model: nodes, keys, apps, what a tool can reach.
#include <algorithm>

#include "simdesk/model.h"

#include "platform/forwarding.h"

namespace simdesk {
namespace {

// A window among the app's open windows, or a menu among its open menus.
bool isOpenRoot(const App& a, const Node& root) {
  // The `appMenu` flag picks the list to search. A root that is still in the model but no longer
  // in its list counts as closed, and so does everything inside it.
  const auto& list = root.appMenu ? a.menus : a.windows;
  return std::find(list.begin(), list.end(), root.id) != list.end();
}

// False for a missing attribute or one that is not a bool, whichever value is wanted: a window
// without AXMinimized is therefore not minimized.
bool isFlag(const Value* v, bool want) {
  return v && v->as<bool>() && *v->as<bool>() == want;
}

}  // namespace

bool isTextRole(const std::string& role) {
  return role == "AXTextArea" || role == "AXTextField" || role == "AXComboBox";
}

Value withOwner(const Value& v, platform::Platform* owner) {
  return platform::mapElements(v, [owner](Element e) {
    e.owner = owner;
    return e;
  });
}

const Value* Node::attr(const std::string& name) const {
  for (const auto& [n, v] : attrs)
    if (n == name) return &v;
  return nullptr;
}

void Node::setAttr(const std::string& name, Value v) {
  // The owner is stripped before storing, which keeps the rule that element values in `attrs`
  // carry none; `withOwner` with a real platform puts one back on a copy.
  v = withOwner(v, nullptr);
  for (auto& [n, old] : attrs)
    if (n == name) {
      old = std::move(v);
      return;
    }
  attrs.emplace_back(name, std::move(v));
}

Node* Model::node(NodeId id) {
  auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : &it->second;
}
const Node* Model::node(NodeId id) const {
  auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : &it->second;
}
App* Model::app(Pid pid) {
  auto it = apps.find(pid);
  return it == apps.end() ? nullptr : &it->second;
}
const App* Model::app(Pid pid) const {
  auto it = apps.find(pid);
  return it == apps.end() ? nullptr : &it->second;
}
App* Model::running(Pid pid) {
  // Quit apps can stay in `apps` marked terminated, so finding a pid there does not mean that it
  // runs.
  App* a = app(pid);
  return a && !a->terminated ? a : nullptr;
}

NodeId Model::findKey(const std::string& key) const {
  auto it = byKey.find(key);
  if (it == byKey.end()) return 0;
  // A key can be used by several nodes, and its list may still name nodes that have left the
  // model. Searching from the back gives the newest live one: with ids {5, 9} and 9 gone, the
  // answer is 5.
  for (auto id = it->second.rbegin(); id != it->second.rend(); ++id)
    if (nodes.count(*id)) return *id;
  return 0;
}

NodeId Model::resolve(const Target& t) const {
  // An id takes precedence over the key; a dead id answers 0 and does not fall back to the key.
  if (t.id) return nodes.count(t.id) ? t.id : 0;
  return findKey(t.key);
}

std::optional<Pid> Model::pidOfKey(const std::string& key) const {
  // The running process started last from the app of that key.
  std::optional<Pid> found;
  // The map runs in ascending pid order and later matches overwrite earlier ones, so the highest
  // pid wins.
  for (const auto& [pid, a] : apps)
    if (!a.terminated && specOf(a).key == key) found = pid;
  return found;
}

std::string Model::appKey(Pid pid) const {
  const App* a = app(pid);
  return a ? specOf(*a).key : std::string();
}

bool Model::gated(const App& a) const {
  return specOf(a).chromium && !a.manualAccessibility;
}

bool Model::onScreen(const Node& n) const {
  const App* a = app(n.pid);
  if (!a || a->terminated) return false;
  const Node* cur = &n;
  for (;;) {
    if (cur->hidden) return false;
    // Visible ancestors are not enough: the chain must also end at a root the app has open.
    if (cur->parent == 0) return isOpenRoot(*a, *cur);
    cur = node(cur->parent);
    if (!cur) return false;
  }
}

bool Model::exposed(const Node& n) const {
  const App* a = app(n.pid);
  if (!a || a->terminated) return false;
  bool gate = gated(*a);
  const Node* cur = &n;
  for (;;) {
    if (cur->hidden) return false;
    if (cur->parent == 0) return isOpenRoot(*a, *cur);
    const Node* p = node(cur->parent);
    if (!p) return false;
    // The test is on the parent, so a gated app still exposes the AXWebArea itself, and only what
    // lies inside it is out of reach.
    if (gate && p->role == "AXWebArea") return false;
    cur = p;
  }
}

// Climbs to the parentless ancestor, which may be an application menu instead of a window; 0 when
// the chain is broken.
NodeId Model::windowOf(const Node& n) const {
  const Node* cur = &n;
  while (cur->parent) {
    cur = node(cur->parent);
    if (!cur) return 0;
  }
  return cur->id;
}

NodeId Model::focusedWindow(const App& a) const {
  for (NodeId w : a.windows) {
    const Node* n = node(w);
    if (!n || n->hidden || isFlag(n->attr("AXMinimized"), true)) continue;
    return w;
  }
  return 0;
}

NodeId Model::mainWindow(const App& a) const {
  // `main` counts only while that window is open, visible and not minimized; otherwise the focused
  // window stands in.
  if (a.main && std::find(a.windows.begin(), a.windows.end(), a.main) != a.windows.end())
    if (const Node* n = node(a.main); n && !n->hidden && !isFlag(n->attr("AXMinimized"), true))
      return a.main;
  return focusedWindow(a);
}

NodeId Model::openMenu(const App& a) const {
  for (NodeId m : a.menus)
    if (const Node* n = node(m); n && !n->hidden) return m;
  // A menu shown inside the focused window (a pop-up button's menu).
  std::vector<NodeId> stack;
  if (NodeId w = focusedWindow(a)) stack.push_back(w);
  while (!stack.empty()) {
    const Node* n = node(stack.back());
    stack.pop_back();
    if (!n || n->hidden) continue;
    if (n->role == "AXMenu") return n->id;
    // Pushed in reverse so that the first child is popped first: children {4, 7} are visited as 4,
    // its subtree, then 7. The menu found is thus the first in document order.
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
  }
  return 0;
}

std::optional<Pid> Model::hostOf(const std::string& tool) const {
  std::optional<Pid> found;
  for (const auto& [pid, a] : apps) {
    const auto& tools = specOf(a).tools;
    if (!a.terminated && std::find(tools.begin(), tools.end(), tool) != tools.end()) found = pid;
  }
  return found;
}

std::vector<NodeId> Model::shownChildren(const Node& n) const {
  std::vector<NodeId> out;
  const App* a = app(n.pid);
  // Matches `exposed`: a gated web area is reachable but appears empty.
  if (a && n.role == "AXWebArea" && gated(*a)) return out;
  for (NodeId c : n.children) {
    const Node* cn = node(c);
    if (cn && !cn->hidden) out.push_back(c);
  }
  return out;
}

const std::string& Model::path(const Node& n) const {
  // One lookup both finds a cached path and reserves an empty entry, filled below. The returned
  // reference lasts until the cache is cleared.
  auto [cached, made] = paths.byNode.try_emplace(n.id);
  if (!made) return cached->second;
  // Built by appending, without a text per step.
  std::vector<const Node*> chain;
  chain.reserve(16);
  for (const Node* cur = &n; cur; cur = cur->parent ? node(cur->parent) : nullptr)
    chain.push_back(cur);
  const App* a = app(n.pid);
  std::string out = a ? specOf(*a).key : std::string();
  // The chain was gathered from the node upwards, so it is read backwards, giving for example
  // "notes/AXWindow/AXButton[save]"; nodes without a key show their role alone.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += '/';
    out += (*it)->role;
    if ((*it)->key.empty()) continue;
    out += '[';
    out += (*it)->key;
    out += ']';
  }
  cached->second = std::move(out);
  return cached->second;
}

bool Model::whileHolds(const Reaction& r) const {
  if (r.whileShown.empty()) return true;
  // An unknown key gives id 0, which no node has as ids start at 1, so the condition fails.
  // `onScreen` is asked, not `exposed`, so gated web content still satisfies it.
  const Node* n = node(findKey(r.whileShown));
  return n && onScreen(*n);
}

void Model::clear() {
  nodes.clear();
  byKey.clear();
  installed.clear();
  apps.clear();
  stacking.clear();
  front.reset();
  templates.clear();
  pointer = {};
  // The pressed node, the hover chain and `enabledBy` hold node ids, which mean nothing once
  // `nodes` is emptied.
  mouseDown = 0;
  hoverChain.clear();
  yielded.clear();
  openFailure.reset();
  enabledBy.clear();
  paths.byNode.clear();
}

}  // namespace simdesk
