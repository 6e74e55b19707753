// The model's changes with what they set off. A tool's write or act, a scene's effect, the
// Desktop API and a served command all come here, so a change has one effect whoever makes it.
#include <algorithm>

#include "simdesk/state.h"

namespace simdesk {
namespace {

bool isTrue(const Value& v) {
  const bool* flag = v.as<bool>();
  return flag && *flag;
}

}  // namespace

// Routes the attributes that stand for more than a stored value: focus, main window, role and text
// value each have their own path. The rest are stored as given. AXMain on a node that is no window
// falls through to plain storage.
bool State::setAttribute(NodeId id, const std::string& name, Value value, const std::string& tool) {
  Node* n = model.node(id);
  if (!n) return false;
  if (name == "AXFocused") return setFocused(*n, isTrue(value), tool);
  if (name == "AXMain" && model.isWindow(*n)) {
    if (App* a = model.running(n->pid)) setMain(*a, id, isTrue(value));
    return true;
  }
  if (name == "AXRole") {
    // A value that is not a string leaves the role as it was, yet the write still answers true.
    if (auto role = value.as<std::string>()) {
      n->role = *role;
      model.paths.byNode.clear();  // its path and those of everything inside it
    }
    return true;
  }
  if (name == "AXValue") {
    // ValueBy::App keeps this write from firing ValueWrite, so a reaction that sets a text does
    // not set off the reactions to typing.
    setValue(id, std::move(value), tool, ValueBy::App);
    return true;
  }
  n->setAttr(name, std::move(value));
  if (name == "AXEnabled") model.enabledBy.erase(id);  // set outright: no longer follows an editor
  return true;
}

bool State::focusNode(NodeId id, const std::string& tool) {
  Node* n = model.node(id);
  if (!n) return false;
  App* a = model.running(n->pid);
  if (!a) return false;
  NodeId window = model.windowOf(*n);
  model.raiseWindow(*a, window);
  if (window == id) return true;
  // Compared after the window is raised, against the focus as raising left it. The new focus is
  // stored before the trigger fires, so a reaction that focuses this same node again finds no
  // change and fires nothing.
  bool changed = a->focus != id;
  a->focus = id;
  if (changed) fireTrigger(n->pid, id, Trigger::Focus, {}, tool);
  return true;
}

bool State::setFocused(Node& n, bool focused, const std::string& tool) {
  if (focused) return focusNode(n.id, tool);
  // Only the node that holds the focus can give it up; unfocusing another one leaves the focus
  // where it is.
  if (App* a = model.app(n.pid); a && a->focus == n.id) a->focus = 0;
  return true;
}

void State::setMain(App& a, NodeId window, bool main) {
  if (!main) return;
  model.raiseWindow(a, window);
  a.main = window;
}

void State::setValue(NodeId text, Value value, const std::string& tool, ValueBy by) {
  Node* n = model.node(text);
  if (!n) return;
  n->setAttr("AXValue", std::move(value));
  const std::string key = n->key;
  const Pid pid = n->pid;
  // Each rule names the key of the text its button follows. A rule whose flag is false skips
  // pasted text, but still follows typed text and values set by the app.
  if (!key.empty())
    for (const auto& [button, rule] : model.enabledBy)
      if (rule.first == key && (rule.second || by != ValueBy::Paste)) model.updateEnabled(button);
  if (by != ValueBy::App) fireTrigger(pid, text, Trigger::ValueWrite, {}, tool);
}

void State::typeInto(Pid pid, const std::string& text, const std::string& tool, bool pasted) {
  App* a = model.running(pid);
  if (!a) return;
  Node* f = model.node(a->focus);
  // Text is dropped without a trace unless the focus is a text element on screen.
  if (!f || !model.onScreen(*f) || !isTextRole(f->role)) return;
  const Value* v = f->attr("AXValue");
  // New text goes at the end: "ab" with "c" typed becomes "abc". A value that is missing or not a
  // string counts as empty.
  std::string current = v && v->as<std::string>() ? *v->as<std::string>() : std::string();
  setValue(f->id, current + text, tool, pasted ? ValueBy::Paste : ValueBy::Input);
}

void State::press(Pid pid, NodeId id, const std::string& tool) {
  model.pressed(id);
  fireTrigger(pid, id, Trigger::Press, {}, tool);
}

void State::selectStep(NodeId container, int step) {
  const Node* c = model.node(container);
  if (!c) return;
  const Pid pid = c->pid;
  std::vector<NodeId> items = model.choices(*c);
  if (items.empty()) return;
  const int count = static_cast<int>(items.size());
  const int current = model.selectedChoice(items);
  // With three items and none selected, a step of 1 picks item 0 and a step of -1 picks item 2.
  // From item 2, a step of 1 stays at 2, since the selection does not wrap round.
  const int next =
      current < 0 ? (step > 0 ? 0 : count - 1) : std::clamp(current + step, 0, count - 1);
  // Every item is written, so that just one is left selected and the container's
  // AXSelectedChildren below agrees with it.
  for (int i = 0; i < count; ++i) model.node(items[i])->setAttr("AXSelected", i == next);
  model.node(container)->setAttr("AXSelectedChildren",
                                 Value::List{Element{nullptr, pid, items[next]}});
}

void State::pickSelected(NodeId container, const std::string& tool) {
  const Node* c = model.node(container);
  if (!c) return;
  const Pid pid = c->pid;
  std::vector<NodeId> items = model.choices(*c);
  const int current = model.selectedChoice(items);
  if (current >= 0) press(pid, items[current], tool);
}

bool State::menuKey(NodeId menu, uint16_t code, const std::string& tool) {
  using platform::kKeyDownArrow, platform::kKeyEnter, platform::kKeyEscape, platform::kKeyReturn,
      platform::kKeyUpArrow;
  if (!model.node(menu)) return false;
  if (code == kKeyEscape) {
    model.closeMenu(menu);
  } else if (code == kKeyReturn || code == kKeyEnter) {
    // Closed before the press, so the item's reactions run after the menu is closed. pickSelected
    // looks the menu up again, so it depends on the node and its selection outlasting closeMenu.
    model.closeMenu(menu);
    pickSelected(menu, tool);
  } else if (code == kKeyDownArrow || code == kKeyUpArrow) {
    selectStep(menu, code == kKeyDownArrow ? 1 : -1);
  } else {
    return false;
  }
  return true;
}

}  // namespace simdesk
