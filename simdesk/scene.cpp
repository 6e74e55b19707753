// The C++ scene builder.
#include "simdesk/scene.h"

namespace simdesk {

using platform::Value;

// A later call wins: the first attribute of this name is replaced where it stands, so its place in
// the list is kept, and only a new name is added at the end.
NodeSpec& NodeSpec::set(std::string name, Value v) {
  for (auto& a : attrs)
    if (a.name == name) {
      // The whole entry is assigned, not just its value, so an element reference held under this
      // name goes too.
      a = Attr{std::move(name), std::move(v), Attr::Ref::None, {}};
      return *this;
    }
  attrs.push_back(Attr{std::move(name), std::move(v), Attr::Ref::None, {}});
  return *this;
}

// Goes through set, so a second call replaces the list of classes instead of adding to it.
NodeSpec& NodeSpec::classes(std::vector<std::string> names) {
  Value::List list;
  for (auto& n : names) list.emplace_back(std::move(n));
  return set("AXDOMClassList", std::move(list));
}

NodeSpec& NodeSpec::frame(double x, double y, double w, double h) {
  set("AXPosition", platform::Point{x, y});
  return set("AXSize", platform::Size{w, h});
}

// The value stays empty; an attribute with Ref::Many names its elements through `keys` alone.
NodeSpec& NodeSpec::refs(std::string name, std::vector<std::string> keys) {
  attrs.push_back(Attr{std::move(name), {}, Attr::Ref::Many, std::move(keys)});
  return *this;
}

NodeSpec& NodeSpec::kids(std::vector<NodeSpec> cs) {
  for (auto& c : cs) children.push_back(std::move(c));
  return *this;
}

// Calls add up: two for the same trigger leave two reactions, in call order.
NodeSpec& NodeSpec::on(Trigger t, std::vector<Effect> effects) {
  Reaction r;
  r.on = t;
  r.effects = std::move(effects);
  reactions.push_back(std::move(r));
  return *this;
}

// Leaves `whileShown` empty, as that condition belongs to app-level reactions; AppSpec::onKey
// takes it as an argument.
NodeSpec& NodeSpec::onKey(uint16_t code, uint64_t flags, std::vector<Effect> effects) {
  Reaction r;
  r.on = Trigger::Key;
  r.keyCode = code;
  r.flags = flags;
  r.effects = std::move(effects);
  reactions.push_back(std::move(r));
  return *this;
}

// `acts` keeps its default of false here, so the error comes back without the request taking
// effect.
NodeSpec& NodeSpec::fail(Fault::Op op, std::string name, platform::AXError code) {
  faults.push_back(Fault{op, std::move(name), code});
  return *this;
}

// The match is exact, case included. An empty result leaves the wording of the complaint to the
// caller, as nodeSpec does for scene files.
std::optional<Fault::Op> faultOpNamed(std::string_view word) {
  if (word == "read") return Fault::Op::Read;
  if (word == "write") return Fault::Op::Write;
  if (word == "action") return Fault::Op::Action;
  return std::nullopt;
}

NodeSpec node(std::string role, std::string key) {
  NodeSpec n;
  n.role = std::move(role);
  n.key = std::move(key);
  return n;
}

// The chained calls return a reference to the temporary from node(), so the result is copied out
// before that temporary dies. AXTitle is set even for an empty title, which the JSON reader has to
// undo.
NodeSpec window(std::string title, std::string key) {
  return node("AXWindow", std::move(key)).subrole("AXStandardWindow").title(std::move(title));
}

namespace {
// Fields not passed here keep the defaults of Effect: no delay and `flag` true. Callers fill in
// what their kind needs besides, and after() adds a delay.
Effect make(Effect::Kind kind, std::string target, std::string templ = {}) {
  Effect e;
  e.kind = kind;
  e.target = std::move(target);
  e.templateName = std::move(templ);
  return e;
}
}  // namespace

Effect show(std::string key) {
  return make(Effect::Kind::Show, std::move(key));
}
Effect hide(std::string key) {
  return make(Effect::Kind::Hide, std::move(key));
}
Effect vanish(std::string key) {
  return make(Effect::Kind::Remove, std::move(key));
}
Effect replace(std::string key, std::string templ) {
  return make(Effect::Kind::Replace, std::move(key), std::move(templ));
}
Effect fill(std::string key, std::string templ) {
  return make(Effect::Kind::Fill, std::move(key), std::move(templ));
}
Effect append(std::string key, std::string templ) {
  return make(Effect::Kind::Append, std::move(key), std::move(templ));
}
// Carries one attribute; to set several in one effect, push further pairs onto `attrs` of the
// result.
Effect setAttr(std::string key, std::string name, Value v) {
  Effect e = make(Effect::Kind::Set, std::move(key));
  e.attrs.emplace_back(std::move(name), std::move(v));
  return e;
}
Effect focus(std::string key) {
  return make(Effect::Kind::Focus, std::move(key));
}
// `target` holds an application key here, not a node key; the window comes from the template.
Effect openWindow(std::string app, std::string templ) {
  return make(Effect::Kind::OpenWindow, std::move(app), std::move(templ));
}
Effect openMenu(std::string app, std::string templ) {
  return make(Effect::Kind::OpenMenu, std::move(app), std::move(templ));
}
Effect closeWindow(std::string key) {
  return make(Effect::Kind::CloseWindow, std::move(key));
}
Effect front(std::string app) {
  return make(Effect::Kind::Front, std::move(app));
}
Effect quit(std::string app) {
  return make(Effect::Kind::Quit, std::move(app));
}
Effect start(std::string app) {
  return make(Effect::Kind::Start, std::move(app));
}
Effect restart(std::string app) {
  return make(Effect::Kind::Restart, std::move(app));
}
Effect unresponsive(std::string app, bool on) {
  Effect e = make(Effect::Kind::Unresponsive, std::move(app));
  e.flag = on;
  return e;
}
Effect selectNext(std::string key) {
  return make(Effect::Kind::SelectNext, std::move(key));
}
Effect selectPrevious(std::string key) {
  return make(Effect::Kind::SelectPrevious, std::move(key));
}
Effect pickSelected(std::string key) {
  return make(Effect::Kind::PickSelected, std::move(key));
}
// The target stays empty because a registered hook is chosen by `name`.
Effect hook(std::string name, std::map<std::string, std::string> args) {
  Effect e = make(Effect::Kind::Hook, {});
  e.name = std::move(name);
  e.args = std::move(args);
  return e;
}
// Shares the Hook kind with hook(); what sets it apart is the filled `callback`. The name is the
// same for each callback, so it cannot tell two of them apart.
Effect call(Hook callback) {
  Effect e = make(Effect::Kind::Hook, {});
  e.name = "callback";
  e.callback = std::move(callback);
  return e;
}

// An empty `whileShown` names no node, which is the default for keys that do not depend on what is
// on screen.
AppSpec& AppSpec::onKey(uint16_t code, uint64_t flags, std::vector<Effect> effects,
                        std::string whileShown) {
  Reaction r;
  r.on = Trigger::Key;
  r.keyCode = code;
  r.flags = flags;
  r.whileShown = std::move(whileShown);
  r.effects = std::move(effects);
  reactions.push_back(std::move(r));
  return *this;
}

// The rest keeps the defaults of AppSpec, so the app is running and has no fixed pid until the
// caller says otherwise.
AppSpec app(std::string key, std::string bundleId, std::string bundle) {
  AppSpec a;
  a.key = std::move(key);
  a.bundleId = std::move(bundleId);
  a.bundle = std::move(bundle);
  return a;
}

}  // namespace simdesk
