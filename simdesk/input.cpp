// Keyboard and mouse input: key reactions, menus, editing, hover, leave and clicks.
#include <algorithm>

#include "simdesk/state.h"

namespace simdesk {
namespace {

// Modifier bits that tell key strokes apart (Shift, Control, Option, Command); the
// numeric-pad and function bits of arrow keys are not among them.
constexpr uint64_t kModifierMask = 0x1E0000;

bool disabled(const Node& n) {
  const Value* enabled = n.attr("AXEnabled");
  return enabled && enabled->as<bool>() && !*enabled->as<bool>();
}

void eraseLastCharacter(std::string& s) {
  if (s.empty()) return;
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

}  // namespace

void State::key(const platform::KeyEvent& e, std::optional<Pid> to, const std::string& tool) {
  std::optional<Pid> target = to ? to : model.front;
  App* a = target ? model.running(*target) : nullptr;
  if (!a || a->unresponsive || !e.down) return;
  Pid pid = a->pid;
  uint64_t mods = e.flags & kModifierMask;

  // Key reactions: the focused element, its ancestors, then the application. While a menu is
  // open the keys go to the menu instead: its own reactions (and its items'), the app's, then
  // the menu's Up, Down, Return and Escape.
  std::vector<NodeId> chain;
  NodeId menu = model.openMenu(*a);
  if (menu) {
    if (const Node* m = model.node(menu))
      chain.insert(chain.end(), m->children.begin(), m->children.end());
    chain.push_back(menu);
  } else if (const Node* f = model.node(a->focus); f && model.onScreen(*f)) {
    for (const Node* cur = f; cur; cur = cur->parent ? model.node(cur->parent) : nullptr)
      chain.push_back(cur->id);
  }
  chain.push_back(0);
  for (NodeId id : chain) {
    std::shared_ptr<const std::vector<Reaction>> rs =
        id ? model.node(id)->reactions : model.installed[a->installed].reactions;
    if (!rs) continue;
    for (const auto& r : *rs) {
      if (r.on != Trigger::Key || r.keyCode != e.keyCode || (r.flags & kModifierMask) != mods)
        continue;
      if (!model.whileHolds(r)) continue;
      fire(pid, id, r, tool);  // `rs` keeps the reaction alive if the node vanishes
      return;
    }
  }
  if (menu && menuKey(menu, e.keyCode, tool)) return;
  if (menu) return;  // other keys do not reach the window behind an open menu

  // Generic editing of the focused text element.
  Node* f = model.node(a->focus);
  if (!f || !model.onScreen(*f) || !isTextRole(f->role)) return;
  if (e.keyCode == 0 && !e.text.empty()) {
    typeInto(pid, e.text, tool);
  } else if (e.keyCode == platform::kKeySpace && mods == 0) {
    typeInto(pid, " ", tool);
  } else if (e.keyCode == platform::kKeyDelete && mods == 0) {
    const Value* v = f->attr("AXValue");
    std::string s = v && v->as<std::string>() ? *v->as<std::string>() : std::string();
    eraseLastCharacter(s);
    setValue(f->id, s, tool, ValueBy::Input);
  } else if (e.keyCode == 9 && mods == platform::kFlagCommand) {
    for (const auto& item : pasteboard.items)
      for (const auto& [type, data] : item.entries)
        if (type == platform::kPlainTextType) return typeInto(pid, data, tool, true);
  }
}

void State::mouse(const platform::MouseEvent& e, const std::string& tool) {
  model.pointer = e.at;
  auto found = model.hit(std::nullopt, e.at, true);
  Pid pid = found ? found->first : 0;
  NodeId hitId = found ? found->second : 0;

  // Hover: elements newly under the pointer, outermost first.
  std::vector<NodeId> chain;
  for (const Node* cur = model.node(hitId); cur;
       cur = cur->parent ? model.node(cur->parent) : nullptr)
    chain.push_back(cur->id);
  std::vector<NodeId> before = model.hoverChain;
  model.hoverChain = chain;
  const App* target = found ? model.app(pid) : nullptr;
  bool answers = target && !target->unresponsive;
  // Leave: elements no longer under the pointer, innermost first (their app must answer).
  for (NodeId id : before)
    if (std::find(chain.begin(), chain.end(), id) == chain.end())
      if (const Node* n = model.node(id))
        if (const App* owner = model.app(n->pid); owner && !owner->unresponsive)
          fireTrigger(n->pid, id, Trigger::Leave, {}, tool);
  if (answers)
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      if (std::find(before.begin(), before.end(), *it) == before.end())
        fireTrigger(pid, *it, Trigger::Hover, {}, tool);

  if (e.type == platform::MouseType::LeftDown) {
    model.mouseDown = hitId;
    if (answers && model.front != pid) model.setFront(pid);
    return;
  }
  if (e.type != platform::MouseType::LeftUp) return;
  NodeId down = model.mouseDown;
  model.mouseDown = 0;
  if (!answers || !hitId || down != hitId) return;
  // A click inside a disabled control does nothing, as pressing it does nothing.
  for (const Node* cur = model.node(hitId); cur;
       cur = cur->parent ? model.node(cur->parent) : nullptr)
    if (disabled(*cur)) return;
  for (const Node* cur = model.node(hitId); cur;
       cur = cur->parent ? model.node(cur->parent) : nullptr) {
    if (isTextRole(cur->role)) {
      focusNode(cur->id, tool);
      break;
    }
  }
  // The control clicked (the nearest pressable ancestor) does what a press does.
  for (const Node* cur = model.node(hitId); cur;
       cur = cur->parent ? model.node(cur->parent) : nullptr)
    if (std::find(cur->actions.begin(), cur->actions.end(), "AXPress") != cur->actions.end() &&
        !isTextRole(cur->role)) {
      model.pressed(cur->id);
      break;
    }
  for (const Node* cur = model.node(hitId); cur;
       cur = cur->parent ? model.node(cur->parent) : nullptr)
    if (fireTrigger(pid, cur->id, Trigger::Click, {}, tool)) return;
  for (const Node* cur = model.node(hitId); cur;
       cur = cur->parent ? model.node(cur->parent) : nullptr)
    if (fireTrigger(pid, cur->id, Trigger::Press, {}, tool)) return;
}

}  // namespace simdesk
