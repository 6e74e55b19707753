// Changes that set reactions off, and the reactions with their effects.
#include <algorithm>

#include "simdesk/state.h"

namespace simdesk {

namespace {

// Texts of a reaction's effects may name the arguments it was set off with ("${folderName}" of
// the open panel's "folderChosen"), so that a client can show what the desktop told it.
std::string withArguments(std::string text, const std::map<std::string, std::string>& args) {
  // Names are replaced one after another in map order. The search goes on behind the inserted
  // value, so a value that holds its own mark is not expanded again and the loop ends. A mark with
  // no matching argument stays in the text.
  for (const auto& [name, value] : args) {
    const std::string mark = "${" + name + "}";
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

// Only a value that is itself a string is changed; numbers, lists and elements stay as they are.
void withArguments(Value& value, const std::map<std::string, std::string>& args) {
  if (const auto* text = value.as<std::string>()) value = Value(withArguments(*text, args));
}

// Works in place and goes down through all children, so callers hand it a copy of a template,
// never the stored one.
void withArguments(NodeSpec& spec, const std::map<std::string, std::string>& args) {
  for (auto& attr : spec.attrs) withArguments(attr.value, args);
  for (auto& child : spec.children) withArguments(child, args);
}

}  // namespace

// The result says whether the focus could be given, not whether it moved: focusing the focused
// node again still returns true.
bool State::focusNode(NodeId id, const std::string& tool) {
  Node* n = model.node(id);
  if (!n) return false;
  App* a = model.running(n->pid);
  if (!a) return false;
  NodeId window = model.windowOf(*n);
  // A window as target is only raised. The app's focus stays where it was and no Focus trigger
  // fires.
  if (window == id) {
    model.raiseWindow(*a, window);
    return true;
  }
  model.raiseWindow(*a, window);
  bool changed = a->focus != id;
  // Set before the trigger fires, so reactions see the new focus. The trigger fires only on a real
  // change, otherwise each repeated focus would run the reactions again.
  a->focus = id;
  if (changed) fireTrigger(n->pid, id, Trigger::Focus, {}, tool);
  return true;
}

// The text is appended to the value of the app's focused element. It is dropped without a record
// if the app isn't running or the focus is gone, off screen or not a text role.
void State::typeInto(Pid pid, const std::string& text, const std::string& tool, bool pasted) {
  App* a = model.running(pid);
  if (!a) return;
  Node* f = model.node(a->focus);
  if (!f || !model.onScreen(*f) || !isTextRole(f->role)) return;
  const Value* v = f->attr("AXValue");
  std::string current = v && v->as<std::string>() ? *v->as<std::string>() : std::string();
  f->setAttr("AXValue", current + text);
  valueChanged(f->id, tool, pasted);
}

// To be called after the new value is stored. Dependent buttons are updated first, so reactions to
// the write already find them in their new state.
void State::valueChanged(NodeId text, const std::string& tool, bool pasted) {
  const Node* n = model.node(text);
  if (!n) return;
  std::string key = n->key;
  Pid pid = n->pid;
  if (!key.empty())
    for (const auto& [button, rule] : model.enabledBy)
      if (rule.first == key && (rule.second || !pasted)) model.updateEnabled(button);
  fireTrigger(pid, text, Trigger::ValueWrite, {}, tool);
}

// True means the menu took the key, even if nothing came of it, as with Return when no item is
// selected. Other keys and a missing menu give false.
bool State::menuKey(Pid pid, NodeId menu, uint16_t code, const std::string& tool) {
  using platform::kKeyDownArrow, platform::kKeyEnter, platform::kKeyEscape, platform::kKeyReturn,
      platform::kKeyUpArrow;
  if (code != kKeyReturn && code != kKeyEnter && code != kKeyEscape && code != kKeyDownArrow &&
      code != kKeyUpArrow)
    return false;
  Node* m = model.node(menu);
  if (!m) return false;
  // The items a menu lets the keys reach: shown, enabled menu items.
  std::vector<NodeId> items;
  int current = -1;
  for (NodeId c : m->children) {
    const Node* item = model.node(c);
    // The rfind with position 0 tests for a prefix, so longer roles that begin with AXMenuItem
    // count as well.
    if (!item || item->hidden || item->role.rfind("AXMenuItem", 0) != 0) continue;
    const Value* enabled = item->attr("AXEnabled");
    if (enabled && enabled->as<bool>() && !*enabled->as<bool>()) continue;
    const Value* sel = item->attr("AXSelected");
    // An index into items, not into the children: skipped items have no place in it.
    if (sel && sel->as<bool>() && *sel->as<bool>()) current = static_cast<int>(items.size());
    items.push_back(c);
  }
  if (code == kKeyEscape) {
    model.closeMenu(menu);
  } else if (code == kKeyReturn || code == kKeyEnter) {
    // The menu closes before the press, so the reactions of the item run with the menu already
    // gone.
    model.closeMenu(menu);
    if (current >= 0) {
      model.pressed(items[current]);
      fireTrigger(pid, items[current], Trigger::Press, {}, tool);
    }
  } else if (!items.empty()) {
    int count = static_cast<int>(items.size());
    // With three items and none selected, Down picks 0 and Up picks 2. At either end the selection
    // stays put and doesn't wrap around.
    int next = current < 0 ? (code == kKeyDownArrow ? 0 : count - 1)
                           : (code == kKeyDownArrow ? std::min(current + 1, count - 1)
                                                    : std::max(current - 1, 0));
    for (int i = 0; i < count; ++i) model.node(items[i])->setAttr("AXSelected", i == next);
    model.node(menu)->setAttr("AXSelectedChildren",
                              Value::List{Element{nullptr, pid, items[next]}});
  }
  return true;
}

// With a bound node its own reactions are searched, with 0 those of the installed app. Returns
// whether at least one was set off.
bool State::fireTrigger(Pid pid, NodeId bound, Trigger t, const std::string& name,
                        const std::string& tool) {
  // Holding the shared pointer keeps the list alive while the loop runs, even if an effect
  // destroys the node it came from.
  std::shared_ptr<const std::vector<Reaction>> rs;
  if (bound) {
    const Node* n = model.node(bound);
    if (!n) return false;
    rs = n->reactions;
  } else {
    const App* a = model.app(pid);
    if (!a) return false;
    rs = model.installed[a->installed].reactions;
  }
  if (!rs) return false;
  bool any = false;
  for (const auto& r : *rs) {
    if (r.on != t) continue;
    // Names tell apart only actions and signals; for other triggers the name is ignored.
    if ((t == Trigger::Action || t == Trigger::Signal) && r.name != name) continue;
    // Tested when the reaction's turn comes, so the immediate effects of an earlier one in the
    // list can decide whether a later one runs.
    if (!model.whileHolds(r)) continue;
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
  // Lowers the depth again on each way out, exceptions included. A missed step would slowly use up
  // the limit.
  struct Nested {
    int& depth;
    explicit Nested(int& d) : depth(d) { ++depth; }
    ~Nested() { --depth; }
  } nested(reactionDepth);
  for (const auto& e : r.effects) {
    if (e.delay > 0) {
      // Everything is captured by value, since the reaction may no longer exist when the clock
      // gets there. The effect then goes straight to apply, so the reaction's condition isn't
      // tested a second time.
      Effect copy = e;
      clock.schedule(clock.now() + e.delay, [this, pid, bound, on = r.on, copy, tool, args] {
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
  // Looked up when the effect is applied, so a delayed one finds the node that has the key then,
  // or records a failure if there is none.
  auto targetNode = [&]() -> Node* {
    return model.node(e.target == "self" ? bound : model.findKey(e.target));
  };
  auto targetApp = [&]() -> std::optional<Pid> {
    if (e.kind == K::Start) return std::nullopt;
    return model.pidOfKey(e.target);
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
      model.detach(*n);
      model.destroy(id);
      return;
    }
    case K::Replace:
    case K::Fill:
    case K::Append: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      auto it = model.templates.find(e.templateName);
      if (it == model.templates.end()) return failed("no template " + e.templateName);
      // A copy, because filling in the arguments changes the specs and the stored template must
      // keep its marks for the next use.
      std::vector<NodeSpec> specs = it->second;
      for (auto& spec : specs) withArguments(spec, args);
      if (e.kind == K::Replace)
        desk.replace(n->id, specs);
      else if (e.kind == K::Fill)
        desk.fill(n->id, specs);
      else {
        NodeId parent = n->id;
        Pid owner = n->pid;
        std::vector<NodeId> ids = model.buildAll(specs, owner, parent);
        // Looked up anew after building, so the earlier pointer isn't relied on once nodes were
        // added.
        Node* p = model.node(parent);
        p->children.insert(p->children.end(), ids.begin(), ids.end());
      }
      return;
    }
    case K::Set: {
      for (auto [name, v] : e.attrs) {
        withArguments(v, args);
        // Attributes are written one by one; those set before a failure stay set.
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
    case K::OpenWindow:
    case K::OpenMenu: {
      const bool window = e.kind == K::OpenWindow;
      auto p = targetApp();
      auto it = model.templates.find(e.templateName);
      // Only the first spec of the template is opened, so an empty template counts as a failure.
      if (!p || it == model.templates.end() || it->second.empty())
        return failed(window ? "no window" : "no menu");
      if (window)
        model.openWindow(*p, it->second.front());
      else
        model.openAppMenu(*p, it->second.front());
      return;
    }
    case K::CloseWindow: {
      Node* n = targetNode();
      if (!n || !model.closeWindow(n->id)) return failed("no window " + e.target);
      return;
    }
    case K::Start: {
      desk.start(e.target);
      return;
    }
    case K::Front:
    case K::Quit:
    case K::Restart:
    case K::Unresponsive: {
      auto p = targetApp();
      if (!p) return failed("no app " + e.target);
      if (e.kind == K::Front)
        model.setFront(*p);
      else if (e.kind == K::Quit)
        model.quitApp(*p);
      else if (e.kind == K::Restart)
        model.restartApp(*p);
      else
        model.apps[*p].unresponsive = e.flag;
      return;
    }
    case K::SelectNext:
    case K::SelectPrevious:
    case K::PickSelected: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      std::vector<NodeId> kids = model.shownChildren(*n);
      if (kids.empty()) return;
      int current = -1;
      for (size_t i = 0; i < kids.size(); ++i) {
        const Value* s = model.node(kids[i])->attr("AXSelected");
        if (s && s->as<bool>() && *s->as<bool>()) current = static_cast<int>(i);
      }
      if (e.kind == K::PickSelected) {
        if (current >= 0) fireTrigger(n->pid, kids[current], Trigger::Press, {}, tool);
        return;
      }
      int count = static_cast<int>(kids.size());
      int next =
          e.kind == K::SelectNext ? std::min(current + 1, count - 1) : std::max(current - 1, 0);
      // With nothing selected, current is -1 and the line above gives 0 both ways. This makes
      // SelectPrevious start at the last child.
      if (current < 0) next = e.kind == K::SelectNext ? 0 : count - 1;
      for (size_t i = 0; i < kids.size(); ++i)
        model.node(kids[i])->setAttr("AXSelected", static_cast<int>(i) == next);
      Node* container = model.node(n->id);
      container->setAttr("AXSelectedChildren",
                         Value::List{Element{nullptr, container->pid, kids[next]}});
      return;
    }
    case K::Hook: {
      Context c{desk, pid, bound, on, tool, e.args};
      // Arguments of the event replace the effect's own of the same name.
      for (const auto& [k, v] : args) c.args[k] = v;
      if (e.callback) {
        e.callback(c);
      } else if (auto it = model.hooks.find(e.name); it != model.hooks.end()) {
        // Called through a copy, so a hook that changes model.hooks doesn't destroy itself while
        // running.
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
