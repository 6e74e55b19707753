// Changes to the model that set no reactions off: the front app, windows, menus, the structure
// of element trees, the buttons an editor enables, quitting and restarting.
#include <algorithm>

#include "platform/text.h"
#include "simdesk/model.h"

namespace simdesk {

void Model::setFront(Pid pid) {
  App* a = running(pid);
  if (!a) return;
  a->hidden = false;
  front = pid;
  std::erase(stacking, pid);
  stacking.insert(stacking.begin(), pid);
  yielded.clear();
}

void Model::raiseWindow(App& a, NodeId window) {
  auto it = std::find(a.windows.begin(), a.windows.end(), window);
  if (it == a.windows.end()) return;
  a.windows.erase(it);
  a.windows.insert(a.windows.begin(), window);
  // A standard window raised becomes the main window too; a panel or dialog leaves it.
  if (const Node* w = node(window)) {
    const Value* sub = w->attr("AXSubrole");
    if (sub && sub->as<std::string>() && *sub->as<std::string>() == "AXStandardWindow") a.main = 0;
  }
  // The focused element stays only when it lies in the raised window.
  if (const Node* f = node(a.focus))
    if (windowOf(*f) != window) a.focus = 0;
}

void Model::quitApp(Pid pid) {
  App* a = running(pid);
  if (!a) return;
  a->terminated = true;
  for (NodeId w : std::vector<NodeId>(a->windows)) destroy(w);
  for (NodeId m : std::vector<NodeId>(a->menus)) destroy(m);
  a->windows.clear();
  a->menus.clear();
  a->focus = 0;
  a->main = 0;
  std::erase(stacking, pid);
  if (front == pid) {
    front.reset();
    if (!stacking.empty()) front = stacking.front();
  }
}

std::optional<Pid> Model::restartApp(Pid pid) {
  App* a = app(pid);
  if (!a) return std::nullopt;
  size_t index = a->installed;
  bool wasFront = front == pid;
  std::vector<std::string> args = a->launchArgs;
  quitApp(pid);
  Pid fresh = spawn(index, std::nullopt);
  apps[fresh].launchArgs = args;
  if (wasFront) setFront(fresh);
  return fresh;
}

bool Model::closeWindow(NodeId id) {
  Node* n = node(id);
  if (!n || n->parent != 0) return false;
  detach(*n);
  destroy(id);
  return true;
}

std::optional<NodeId> Model::openWindow(Pid pid, const NodeSpec& spec) {
  App* a = running(pid);
  if (!a) return std::nullopt;
  std::vector<NodeId> ids = buildAll({spec}, pid, 0);
  a = running(pid);
  a->windows.insert(a->windows.begin(), ids.front());
  if (const Node* f = node(a->focus))
    if (windowOf(*f) != ids.front()) a->focus = 0;
  // A window opened with a focused element keeps it (buildAll set it).
  return ids.front();
}

std::optional<NodeId> Model::openAppMenu(Pid pid, const NodeSpec& spec) {
  if (!running(pid)) return std::nullopt;
  std::vector<NodeId> ids = buildAll({spec}, pid, 0);
  App* a = running(pid);
  node(ids.front())->appMenu = true;
  a->menus.insert(a->menus.begin(), ids.front());
  return ids.front();
}

void Model::updateEnabled(NodeId button) {
  auto rule = enabledBy.find(button);
  Node* b = node(button);
  if (rule == enabledBy.end() || !b) return;
  const Node* editor = node(findKey(rule->second.first));
  const Value* v = editor ? editor->attr("AXValue") : nullptr;
  const std::string* text = v ? v->as<std::string>() : nullptr;
  // Blanks: white space, line breaks, U+200B (in the set) and U+FEFF.
  bool filled = text && !platform::trim(*text, U"\uFEFF").empty();
  b->setAttr("AXEnabled", filled);
}

void Model::refreshEnabled() {
  for (const auto& [button, rule] : enabledBy) updateEnabled(button);
}

void Model::pressed(NodeId id) {
  Node* n = node(id);
  if (!n) return;
  if (n->role == "AXCheckBox") {
    const Value* v = n->attr("AXValue");
    bool on =
        v && ((v->as<double>() && *v->as<double>() != 0) || (v->as<bool>() && *v->as<bool>()));
    n->setAttr("AXValue", on ? 0 : 1);
  }
  // Picking an item of a context menu closes the menu.
  if (n->role.rfind("AXMenuItem", 0) == 0)
    if (const Node* root = node(windowOf(*n)); root && root->appMenu) closeMenu(root->id);
}

void Model::closeMenu(NodeId menu) {
  setHidden(menu, true);
}

bool Model::setHidden(NodeId id, bool hide) {
  Node* n = node(id);
  if (!n) return false;
  n->hidden = hide;
  // The focus leaves an element that is hidden, with all inside it (a hidden view gives up
  // first responder, a page blurs a hidden element), and showing it again gives none back.
  if (App* a = app(n->pid); hide && a)
    for (const Node* f = node(a->focus); f; f = f->parent ? node(f->parent) : nullptr)
      if (f->id == id) {
        a->focus = 0;
        break;
      }
  return true;
}

bool Model::remove(NodeId id) {
  Node* n = node(id);
  if (!n) return false;
  detach(*n);
  destroy(id);
  return true;
}

std::optional<std::string> Model::replace(NodeId id, const std::vector<NodeSpec>& specs) {
  Node* n = node(id);
  if (!n) return "no node";
  const NodeId parent = n->parent;
  const Pid pid = n->pid;
  const bool menu = n->appMenu;
  auto siblings = [&]() -> std::vector<NodeId>* {
    if (parent) return &node(parent)->children;
    App* a = app(pid);
    if (!a) return nullptr;
    return menu ? &a->menus : &a->windows;
  };
  std::vector<NodeId>* list = siblings();
  if (!list) return "no parent";
  size_t at = std::find(list->begin(), list->end(), id) - list->begin();
  detach(*n);
  destroy(id);
  std::vector<NodeId> ids = buildAll(specs, pid, parent);
  if (!parent)
    for (NodeId i : ids) node(i)->appMenu = menu;
  list = siblings();  // building may have moved the lists
  list->insert(list->begin() + static_cast<long>(std::min(at, list->size())), ids.begin(),
               ids.end());
  return std::nullopt;
}

std::optional<std::string> Model::fill(NodeId id, const std::vector<NodeSpec>& specs) {
  Node* n = node(id);
  if (!n) return "no node";
  std::vector<NodeId> old = std::move(n->children);
  n->children.clear();
  for (NodeId c : old) destroy(c);
  std::vector<NodeId> ids = buildAll(specs, node(id)->pid, id);
  node(id)->children = std::move(ids);
  return std::nullopt;
}

std::vector<NodeId> Model::append(NodeId parent, const std::vector<NodeSpec>& specs) {
  const Node* p = node(parent);
  if (!p) return {};
  std::vector<NodeId> ids = buildAll(specs, p->pid, parent);
  std::vector<NodeId>& children = node(parent)->children;
  children.insert(children.end(), ids.begin(), ids.end());
  return ids;
}

std::vector<NodeId> Model::choices(const Node& container) const {
  const bool menu = container.role == "AXMenu";
  std::vector<NodeId> out;
  for (NodeId c : container.children) {
    const Node* item = node(c);
    if (!item || item->hidden) continue;
    if (menu && item->role.rfind("AXMenuItem", 0) != 0) continue;
    const Value* enabled = item->attr("AXEnabled");
    if (enabled && enabled->as<bool>() && !*enabled->as<bool>()) continue;
    out.push_back(c);
  }
  return out;
}

int Model::selectedChoice(const std::vector<NodeId>& items) const {
  int current = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const Value* selected = node(items[i])->attr("AXSelected");
    if (selected && selected->as<bool>() && *selected->as<bool>()) current = static_cast<int>(i);
  }
  return current;
}

}  // namespace simdesk
