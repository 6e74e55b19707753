// A readable, deterministic text of the current trees: one line per element.
#include <cstdio>
#include <sstream>

#include "simdesk/model.h"

namespace simdesk {
namespace {

// %g keeps six significant digits and drops trailing zeros, so 120.0 prints as 120 and 0.5 as 0.5,
// but 1234567 as 1.23457e+06.
std::string number(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", d);
  return buf;
}

// Escapes newlines, quotes and backslashes, so a value with line breaks still fits on its
// element's single line. Other bytes, tabs and UTF-8 included, pass through unchanged.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n')
      out += "\\n";
    else if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out + "\"";
}

// Tries the value's possible types in turn and calls itself for list items, so a list of "a" and 2
// prints as ["a" 2]. An element prints only as the word element, since its id would differ between
// otherwise equal trees.
std::string text(const Value& v) {
  if (v.empty()) return "none";
  if (auto s = v.as<std::string>()) return quoted(*s);
  if (auto b = v.as<bool>()) return *b ? "true" : "false";
  if (auto d = v.as<double>()) return number(*d);
  if (auto u = v.as<platform::Url>()) return "<" + u->text + ">";
  if (auto p = v.as<Point>()) return "(" + number(p->x) + "," + number(p->y) + ")";
  if (auto s = v.as<platform::Size>()) return number(s->width) + "x" + number(s->height);
  if (v.as<Element>()) return "element";
  if (auto e = v.as<platform::ErrorSlot>()) return "error " + std::to_string(e->code);
  if (auto l = v.as<Value::List>()) {
    std::string out = "[";
    for (size_t i = 0; i < l->size(); ++i) out += (i ? " " : "") + text((*l)[i]);
    return out + "]";
  }
  return "?";
}

// Attributes shown under their short names, in this order; other attributes follow as name=.
const std::pair<const char*, const char*> kShown[] = {{"AXTitle", ""},
                                                      {"AXValue", "value="},
                                                      {"AXDescription", "desc="},
                                                      {"AXPlaceholderValue", "placeholder="},
                                                      {"AXIdentifier", "id="},
                                                      {"AXDOMIdentifier", "dom="},
                                                      {"AXURL", "url="},
                                                      {"AXHelp", "help="}};

}  // namespace

// Walks each chosen app's windows, then its menus, depth first. A pid that matches no running app
// gives an empty text.
std::string Model::dump(std::optional<Pid> only) const {
  std::ostringstream out;
  std::function<void(NodeId, int)> line = [&](NodeId id, int depth) {
    const Node* n = node(id);
    // Returning before the children are visited drops the whole subtree of a hidden node, even
    // children that are not hidden themselves.
    if (!n || n->hidden) return;
    out << std::string(depth * 2, ' ') << n->role;
    if (const Value* s = n->attr("AXSubrole"); s && s->as<std::string>())
      out << ":" << *s->as<std::string>();
    // The title's label is empty, so it stands bare after the role: AXButton "OK" id="ok". An
    // attribute that is present but holds an empty text still prints, as "".
    for (const auto& [name, label] : kShown)
      if (const Value* v = n->attr(name)) out << " " << label << text(*v);
    // The classes btn and primary print as .btn.primary.
    if (const Value* c = n->attr("AXDOMClassList"); c && c->as<Value::List>()) {
      out << " .";
      const auto& l = *c->as<Value::List>();
      for (size_t i = 0; i < l.size(); ++i)
        if (auto s = l[i].as<std::string>()) out << (i ? "." : "") << *s;
    }
    // The frame needs both attributes with their proper types; position (10,20) and size 300x40
    // print as @10,20,300,40.
    const Value* pos = n->attr("AXPosition");
    const Value* size = n->attr("AXSize");
    if (pos && size && pos->as<Point>() && size->as<platform::Size>()) {
      const Point& p = *pos->as<Point>();
      const platform::Size& z = *size->as<platform::Size>();
      out << " @" << number(p.x) << "," << number(p.y) << "," << number(z.width) << ","
          << number(z.height);
    }
    const App* a = app(n->pid);
    if (a && a->focus == id) out << " [focused]";
    // Only the unusual state is flagged: an enabled element, or one without the attribute, prints
    // nothing here.
    if (const Value* e = n->attr("AXEnabled"); e && e->as<bool>() && !*e->as<bool>())
      out << " [disabled]";
    if (const Value* s = n->attr("AXSelected"); s && s->as<bool>() && *s->as<bool>())
      out << " [selected]";
    if (const Value* m = n->attr("AXMinimized"); m && m->as<bool>() && *m->as<bool>())
      out << " [minimized]";
    // Whatever was handled above is skipped here by name, not by whether it was printed. A new
    // attribute with its own output above must join this list, or it appears twice.
    for (const auto& [name, v] : n->attrs) {
      bool known = name == "AXSubrole" || name == "AXDOMClassList" || name == "AXPosition" ||
                   name == "AXSize" || name == "AXEnabled" || name == "AXSelected" ||
                   name == "AXMinimized";
      for (const auto& [shown, label] : kShown) known = known || name == shown;
      if (!known) out << " " << name << "=" << text(v);
    }
    if (!n->key.empty()) out << " #" << n->key;
    // The mark does not stop the walk: the children of a gated web area are still listed below it.
    if (a && n->role == "AXWebArea" && gated(*a)) out << " (gated)";
    out << "\n";
    for (NodeId c : n->children) line(c, depth + 1);
  };
  // Terminated apps are left out, while hidden and unresponsive ones stay in the text with a flag.
  for (const auto& [pid, a] : apps) {
    if (a.terminated || (only && *only != pid)) continue;
    const AppSpec& spec = specOf(a);
    out << "app " << spec.key << " " << spec.bundleId;
    if (front == pid) out << " [front]";
    if (a.hidden) out << " [hidden]";
    if (a.unresponsive) out << " [unresponsive]";
    out << "\n";
    for (NodeId w : a.windows) line(w, 1);
    for (NodeId m : a.menus) line(m, 1);
  }
  return out.str();
}

}  // namespace simdesk
