// The screen as a person sees it, taken from the model: what is shown (the chromium gate hides
// nothing from a person), in the order hit testing finds it.
#include <algorithm>

#include "simdesk/state.h"

namespace simdesk {
namespace {

const std::string* textAttr(const Node& n, const char* name) {
  const Value* v = n.attr(name);
  const std::string* s = v ? v->as<std::string>() : nullptr;
  return s && !s->empty() ? s : nullptr;
}

bool flag(const Node& n, const char* name, bool want) {
  const Value* v = n.attr(name);
  return v && v->as<bool>() && *v->as<bool>() == want;
}

// A check box shows its state; other elements their title, value, description, or the
// placeholder of an empty field, in the order a person would read them.
void label(const Node& n, ShownElement& out) {
  if (const std::string* title = textAttr(n, "AXTitle")) out.label = *title;
  if (n.role == "AXCheckBox" || n.role == "AXRadioButton") {
    const Value* v = n.attr("AXValue");
    bool on =
        v && ((v->as<double>() && *v->as<double>() != 0) || (v->as<bool>() && *v->as<bool>()));
    out.label = std::string(on ? "[x] " : "[ ] ") + out.label;
    return;
  }
  if (!out.label.empty()) return;
  for (const char* name : {"AXValue", "AXDescription"})
    if (const std::string* s = textAttr(n, name)) {
      out.label = *s;
      return;
    }
  if (const std::string* s = textAttr(n, "AXPlaceholderValue")) {
    out.label = *s;
    out.placeholder = true;
  }
}

std::optional<Rect> frameOf(const Node& n) {
  const Value* pos = n.attr("AXPosition");
  const Value* size = n.attr("AXSize");
  if (!pos || !size || !pos->as<Point>() || !size->as<platform::Size>()) return std::nullopt;
  const Point& p = *pos->as<Point>();
  const platform::Size& z = *size->as<platform::Size>();
  return Rect{p.x, p.y, z.width, z.height};
}

}  // namespace

Screen State::screen(std::optional<Pid> only) const {
  Screen out;
  out.pointer = pointer;
  // Front to back, as hit testing goes: the frontmost app, then the others in stacking order;
  // an app's menus above its windows, windows front first.
  std::vector<Pid> order;
  if (front) order.push_back(*front);
  for (Pid pid : stacking)
    if (std::find(order.begin(), order.end(), pid) == order.end()) order.push_back(pid);
  std::vector<ShownWindow> frontFirst;
  for (Pid pid : order) {
    const App* a = app(pid);
    if (!a || a->terminated || a->hidden || (only && *only != pid)) continue;
    const NodeId focusedWin = focusedWindow(*a);
    auto add = [&](NodeId root, bool menu) {
      const Node* w = node(root);
      if (!w || w->hidden || flag(*w, "AXMinimized", true)) return;
      ShownWindow win;
      win.pid = pid;
      win.app = specOf(*a).key;
      win.menu = menu;
      win.focusedWindow = !menu && root == focusedWin;
      win.frontApp = front == pid;
      std::function<void(const Node&, int)> visit = [&](const Node& n, int depth) {
        ShownElement e;
        e.id = n.id;
        e.key = n.key;
        e.role = n.role;
        if (const std::string* s = textAttr(n, "AXSubrole")) e.subrole = *s;
        label(n, e);
        e.frame = frameOf(n);
        e.depth = depth;
        e.focused = a->focus == n.id;
        e.disabled = flag(n, "AXEnabled", false);
        e.selected = flag(n, "AXSelected", true);
        win.elements.push_back(std::move(e));
        for (NodeId c : n.children)
          if (const Node* child = node(c); child && !child->hidden) visit(*child, depth + 1);
      };
      visit(*w, 0);
      frontFirst.push_back(std::move(win));
    };
    for (NodeId m : a->menus) add(m, true);
    for (NodeId w : a->windows) add(w, false);
  }
  out.windows.assign(frontFirst.rbegin(), frontFirst.rend());
  return out;
}

}  // namespace simdesk
