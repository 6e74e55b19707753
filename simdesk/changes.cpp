// Changes to the model and the reactions that make them.
#include <algorithm>

#include "platform/text.h"
#include "simdesk/state.h"

namespace simdesk {

namespace {

// Texts of a reaction's effects may name the arguments it was set off with ("${folderName}" of
// the open panel's "folderChosen"), so that a client can show what the desktop told it.
std::string withArguments(std::string text, const std::map<std::string, std::string>& args) {
  for (const auto& [name, value] : args) {
    const std::string mark = "${" + name + "}";
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

void withArguments(Value& value, const std::map<std::string, std::string>& args) {
  if (const auto* text = value.as<std::string>()) value = Value(withArguments(*text, args));
}

void withArguments(NodeSpec& spec, const std::map<std::string, std::string>& args) {
  for (auto& attr : spec.attrs) withArguments(attr.value, args);
  for (auto& child : spec.children) withArguments(child, args);
}

}  // namespace

void State::setFront(Pid pid) {
  App* a = running(pid);
  if (!a) return;
  a->hidden = false;
  front = pid;
  std::erase(stacking, pid);
  stacking.insert(stacking.begin(), pid);
  yielded.clear();
}

void State::raiseWindow(App& a, NodeId window) {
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

bool State::focusNode(NodeId id, const std::string& tool) {
  Node* n = node(id);
  if (!n) return false;
  App* a = running(n->pid);
  if (!a) return false;
  NodeId window = windowOf(*n);
  if (window == id) {
    raiseWindow(*a, window);
    return true;
  }
  raiseWindow(*a, window);
  bool changed = a->focus != id;
  a->focus = id;
  if (changed) fireTrigger(n->pid, id, Trigger::Focus, {}, tool);
  return true;
}

void State::quitApp(Pid pid) {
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

std::optional<Pid> State::restartApp(Pid pid) {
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

bool State::closeWindow(NodeId id) {
  Node* n = node(id);
  if (!n || n->parent != 0) return false;
  detach(*n);
  destroy(id);
  return true;
}

std::optional<NodeId> State::openWindow(Pid pid, const NodeSpec& spec) {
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

std::optional<NodeId> State::openAppMenu(Pid pid, const NodeSpec& spec) {
  if (!running(pid)) return std::nullopt;
  std::vector<NodeId> ids = buildAll({spec}, pid, 0);
  App* a = running(pid);
  node(ids.front())->appMenu = true;
  a->menus.insert(a->menus.begin(), ids.front());
  return ids.front();
}

void State::typeInto(Pid pid, const std::string& text, const std::string& tool, bool pasted) {
  App* a = running(pid);
  if (!a) return;
  Node* f = node(a->focus);
  if (!f || !onScreen(*f) || !isTextRole(f->role)) return;
  const Value* v = f->attr("AXValue");
  std::string current = v && v->as<std::string>() ? *v->as<std::string>() : std::string();
  f->setAttr("AXValue", current + text);
  valueChanged(f->id, tool, pasted);
}

void State::valueChanged(NodeId text, const std::string& tool, bool pasted) {
  const Node* n = node(text);
  if (!n) return;
  std::string key = n->key;
  Pid pid = n->pid;
  if (!key.empty())
    for (const auto& [button, rule] : enabledBy)
      if (rule.first == key && (rule.second || !pasted)) updateEnabled(button);
  fireTrigger(pid, text, Trigger::ValueWrite, {}, tool);
}

void State::updateEnabled(NodeId button) {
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

void State::refreshEnabled() {
  for (const auto& [button, rule] : enabledBy) updateEnabled(button);
}

void State::pressed(NodeId id) {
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

bool State::menuKey(Pid pid, NodeId menu, uint16_t code, const std::string& tool) {
  constexpr uint16_t kReturn = 36, kEnter = 76, kEscape = 53, kDown = 125, kUp = 126;
  if (code != kReturn && code != kEnter && code != kEscape && code != kDown && code != kUp)
    return false;
  Node* m = node(menu);
  if (!m) return false;
  // The items a menu lets the keys reach: shown, enabled menu items.
  std::vector<NodeId> items;
  int current = -1;
  for (NodeId c : m->children) {
    const Node* item = node(c);
    if (!item || item->hidden || item->role.rfind("AXMenuItem", 0) != 0) continue;
    const Value* enabled = item->attr("AXEnabled");
    if (enabled && enabled->as<bool>() && !*enabled->as<bool>()) continue;
    const Value* sel = item->attr("AXSelected");
    if (sel && sel->as<bool>() && *sel->as<bool>()) current = static_cast<int>(items.size());
    items.push_back(c);
  }
  if (code == kEscape) {
    closeMenu(menu);
  } else if (code == kReturn || code == kEnter) {
    closeMenu(menu);
    if (current >= 0) {
      pressed(items[current]);
      fireTrigger(pid, items[current], Trigger::Press, {}, tool);
    }
  } else if (!items.empty()) {
    int count = static_cast<int>(items.size());
    int next = current < 0
                   ? (code == kDown ? 0 : count - 1)
                   : (code == kDown ? std::min(current + 1, count - 1) : std::max(current - 1, 0));
    for (int i = 0; i < count; ++i) node(items[i])->setAttr("AXSelected", i == next);
    node(menu)->setAttr("AXSelectedChildren", Value::List{Element{nullptr, pid, items[next]}});
  }
  return true;
}

void State::closeMenu(NodeId menu) {
  Node* m = node(menu);
  if (!m) return;
  m->hidden = true;
  if (App* a = app(m->pid))
    if (const Node* f = node(a->focus); f && windowOf(*f) == menu) a->focus = 0;
}

bool State::whileHolds(const Reaction& r) const {
  if (r.whileShown.empty()) return true;
  const Node* n = node(findKey(r.whileShown));
  return n && onScreen(*n);
}

bool State::fireTrigger(Pid pid, NodeId bound, Trigger t, const std::string& name,
                        const std::string& tool) {
  std::shared_ptr<const std::vector<Reaction>> rs;
  if (bound) {
    const Node* n = node(bound);
    if (!n) return false;
    rs = n->reactions;
  } else {
    const App* a = app(pid);
    if (!a) return false;
    rs = installed[a->installed].reactions;
  }
  if (!rs) return false;
  bool any = false;
  for (const auto& r : *rs) {
    if (r.on != t) continue;
    if ((t == Trigger::Action || t == Trigger::Signal) && r.name != name) continue;
    if (!whileHolds(r)) continue;
    fire(pid, bound, r, tool);
    any = true;
  }
  return any;
}

void State::fire(Pid pid, NodeId bound, const Reaction& r, const std::string& tool,
                 const std::map<std::string, std::string>& args) {
  // Reactions that set each other off (two fields focusing each other) end here, not in a
  // stack overflow.
  constexpr int kMaxReactionDepth = 32;
  if (reactionDepth >= kMaxReactionDepth) {
    record("desktop", "effect", pid, bound,
           "reactions nested deeper than " + std::to_string(kMaxReactionDepth),
           platform::kAXErrorFailure);
    return;
  }
  struct Nested {
    int& depth;
    explicit Nested(int& d) : depth(d) { ++depth; }
    ~Nested() { --depth; }
  } nested(reactionDepth);
  for (const auto& e : r.effects) {
    if (e.delay > 0) {
      Effect copy = e;
      schedule(now() + e.delay, [this, pid, bound, on = r.on, copy, tool, args] {
        apply(pid, bound, on, copy, tool, args);
      });
    } else {
      apply(pid, bound, r.on, e, tool, args);
    }
  }
}

void State::apply(Pid pid, NodeId bound, Trigger on, const Effect& e, const std::string& tool,
                  const std::map<std::string, std::string>& args) {
  using K = Effect::Kind;
  auto targetNode = [&]() -> Node* { return node(e.target == "self" ? bound : findKey(e.target)); };
  auto targetApp = [&]() -> std::optional<Pid> {
    if (e.kind == K::Start) return std::nullopt;
    return pidOfKey(e.target);
  };
  auto failed = [&](const std::string& why) {
    record("desktop", "effect", pid, bound, why, platform::kAXErrorInvalidUIElement);
  };
  switch (e.kind) {
    case K::Show:
    case K::Hide: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      n->hidden = e.kind == K::Hide;
      return;
    }
    case K::Remove: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      NodeId id = n->id;
      detach(*n);
      destroy(id);
      return;
    }
    case K::Replace:
    case K::Fill:
    case K::Append: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      auto it = templates.find(e.templateName);
      if (it == templates.end()) return failed("no template " + e.templateName);
      std::vector<NodeSpec> specs = it->second;
      for (auto& spec : specs) withArguments(spec, args);
      if (e.kind == K::Replace)
        desk.replace(n->id, specs);
      else if (e.kind == K::Fill)
        desk.fill(n->id, specs);
      else {
        NodeId parent = n->id;
        Pid owner = n->pid;
        std::vector<NodeId> ids = buildAll(specs, owner, parent);
        Node* p = node(parent);
        p->children.insert(p->children.end(), ids.begin(), ids.end());
      }
      return;
    }
    case K::Set: {
      for (auto [name, v] : e.attrs) {
        withArguments(v, args);
        if (!desk.set(e.target == "self" ? Target(bound) : Target(e.target), name, v))
          return failed("no node " + e.target);
      }
      return;
    }
    case K::Focus: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      focusNode(n->id, tool);
      return;
    }
    case K::OpenWindow: {
      auto p = targetApp();
      auto it = templates.find(e.templateName);
      if (!p || it == templates.end() || it->second.empty()) return failed("no window");
      openWindow(*p, it->second.front());
      return;
    }
    case K::OpenMenu: {
      auto p = targetApp();
      auto it = templates.find(e.templateName);
      if (!p || it == templates.end() || it->second.empty()) return failed("no menu");
      openAppMenu(*p, it->second.front());
      return;
    }
    case K::CloseWindow: {
      Node* n = targetNode();
      if (!n || !closeWindow(n->id)) return failed("no window " + e.target);
      return;
    }
    case K::Front: {
      auto p = targetApp();
      if (!p) return failed("no app " + e.target);
      setFront(*p);
      return;
    }
    case K::Quit: {
      auto p = targetApp();
      if (!p) return failed("no app " + e.target);
      quitApp(*p);
      return;
    }
    case K::Start: {
      desk.start(e.target);
      return;
    }
    case K::Restart: {
      auto p = targetApp();
      if (!p) return failed("no app " + e.target);
      restartApp(*p);
      return;
    }
    case K::Unresponsive: {
      auto p = targetApp();
      if (!p) return failed("no app " + e.target);
      apps[*p].unresponsive = e.flag;
      return;
    }
    case K::SelectNext:
    case K::SelectPrevious:
    case K::PickSelected: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      std::vector<NodeId> kids = shownChildren(*n);
      if (kids.empty()) return;
      int current = -1;
      for (size_t i = 0; i < kids.size(); ++i) {
        const Value* s = node(kids[i])->attr("AXSelected");
        if (s && s->as<bool>() && *s->as<bool>()) current = static_cast<int>(i);
      }
      if (e.kind == K::PickSelected) {
        if (current >= 0) fireTrigger(n->pid, kids[current], Trigger::Press, {}, tool);
        return;
      }
      int count = static_cast<int>(kids.size());
      int next =
          e.kind == K::SelectNext ? std::min(current + 1, count - 1) : std::max(current - 1, 0);
      if (current < 0) next = e.kind == K::SelectNext ? 0 : count - 1;
      for (size_t i = 0; i < kids.size(); ++i)
        node(kids[i])->setAttr("AXSelected", static_cast<int>(i) == next);
      Node* container = node(n->id);
      container->setAttr("AXSelectedChildren",
                         Value::List{Element{nullptr, container->pid, kids[next]}});
      return;
    }
    case K::Hook: {
      Context c{desk, pid, bound, on, tool, e.args};
      for (const auto& [k, v] : args) c.args[k] = v;
      if (e.callback) {
        e.callback(c);
      } else if (auto it = hooks.find(e.name); it != hooks.end()) {
        Hook h = it->second;
        h(c);
      } else {
        failed("no hook " + e.name);
      }
      return;
    }
  }
}

}  // namespace simdesk
