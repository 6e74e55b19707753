// Scenes from JSON text. Every complaint names where in the scene it is.
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/sim/wire.h"
#include "simdesk/scene.h"

namespace simdesk {
namespace {

// Nesting bounds, so that a hostile scene is refused instead of exhausting the stack: lists
// inside values as deep as the socket carries them, element trees far deeper than any client's.
constexpr int kMaxListNesting = platform::sim::kMaxValueDepth;
// Depth is 0 at a window, menu or template node and a depth of 256 still passes, so a tree may
// have 257 levels.
constexpr int kMaxTreeDepth = 256;

using nlohmann::json;
using platform::Value;

// Not derived from std::exception, so a handler for library errors does not catch it. parseScene
// and parseValue each catch it by name and turn it into their error text.
struct SceneError {
  std::string message;
};

// Since this never returns, functions such as trigger may end in a call to it without a return
// statement.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw SceneError{where + ": " + what};
}

// The type is tested before get, whose own exception would not say where in the scene the value
// is. The readers below follow the same pattern.
std::string str(const json& j, const std::string& where) {
  if (!j.is_string()) fail(where, "expected a text");
  return j.get<std::string>();
}

// Takes integers and fractions alike; an integer beyond 2^53 may be rounded on its way to double.
double num(const json& j, const std::string& where) {
  if (!j.is_number()) fail(where, "expected a number");
  return j.get<double>();
}

// A whole number within [low, high].
int64_t whole(const json& j, double low, double high, const std::string& where) {
  double d = num(j, where);
  // The range is tested first, so the cast on the right only runs on a number that fits int64_t;
  // the bounds passed in must fit too. With 0 to 65535, 36.0 passes as 36, while 36.5 is cut to
  // 36, differs from itself and is refused.
  if (!(d >= low && d <= high) || d != static_cast<double>(static_cast<int64_t>(d)))
    fail(where, "expected a whole number from " + std::to_string(static_cast<int64_t>(low)) +
                    " to " + std::to_string(static_cast<int64_t>(high)));
  return static_cast<int64_t>(d);
}

// No conversion is made: 0, 1 and "true" are refused.
bool boolean(const json& j, const std::string& where) {
  if (!j.is_boolean()) fail(where, "expected true or false");
  return j.get<bool>();
}

// The length must be exactly n, so callers can index the result without checking. A bad element is
// reported under the place of the list, without its index.
std::vector<double> numbers(const json& j, size_t n, const std::string& where) {
  if (!j.is_array() || j.size() != n) fail(where, "expected " + std::to_string(n) + " numbers");
  std::vector<double> out;
  for (size_t i = 0; i < n; ++i) out.push_back(num(j[i], where));
  return out;
}

std::vector<std::string> texts(const json& j, const std::string& where) {
  if (!j.is_array()) fail(where, "expected a list of texts");
  std::vector<std::string> out;
  for (const auto& e : j) out.push_back(str(e, where));
  return out;
}

// Refuses a misspelt field instead of ignoring it. It also settles that j is an object, which the
// callers rely on when they look fields up by name afterwards.
void allowOnly(const json& j, std::initializer_list<const char*> names, const std::string& where) {
  if (!j.is_object()) fail(where, "expected an object");
  for (const auto& [k, v] : j.items()) {
    bool known = false;
    for (const char* n : names) known = known || k == n;
    if (!known) fail(where, "unknown field \"" + k + "\"");
  }
}

// A value, or an element reference (set in attr.ref / attr.keys).
void value(const json& j, Attr& attr, const std::string& where, int depth = 0) {
  // A null is a legal value: the attribute then exists with nothing in it, which differs from
  // leaving it out.
  if (j.is_null())
    attr.value = Value();
  else if (j.is_string())
    attr.value = j.get<std::string>();
  else if (j.is_boolean())
    attr.value = j.get<bool>();
  else if (j.is_number())
    attr.value = j.get<double>();
  else if (j.is_array()) {
    // Depth counts the lists around this one, so the outermost has 0 and exactly kMaxListNesting
    // levels are accepted.
    if (depth >= kMaxListNesting)
      fail(where, "lists nested deeper than " + std::to_string(kMaxListNesting));
    Value::List list;
    for (size_t i = 0; i < j.size(); ++i) {
      // Each item is read into an Attr of its own so that a reference inside the list shows up in
      // `item.ref`. A list value holds plain values only; several elements are written as one
      // "keys" object.
      Attr item;
      value(j[i], item, where + "[" + std::to_string(i) + "]", depth + 1);
      if (item.ref != Attr::Ref::None) fail(where, "element references go in {\"keys\": [...]}");
      list.push_back(item.value);
    }
    attr.value = list;
  } else if (j.is_object()) {
    // With exactly one member, the first key below is the kind. An empty object is refused here
    // too, before begin() is read.
    if (j.size() != 1) fail(where, "a value object has exactly one kind");
    auto first = j.begin();
    const std::string kind = first.key();
    const json& v = first.value();
    if (kind == "url")
      attr.value = platform::Url{str(v, where)};
    else if (kind == "point") {
      auto n = numbers(v, 2, where);
      attr.value = platform::Point{n[0], n[1]};
    } else if (kind == "size") {
      auto n = numbers(v, 2, where);
      attr.value = platform::Size{n[0], n[1]};
    } else if (kind == "text")
      attr.value = str(v, where);
    else if (kind == "number")
      attr.value = num(v, where);
    else if (kind == "bool")
      attr.value = boolean(v, where);
    else if (kind == "list") {
      // Without this test, {"list": "x"} would pass as a plain text through the call below. The
      // depth is handed on unchanged because the wrapper adds no list level; the array branch
      // counts the list itself.
      if (!v.is_array()) fail(where, "expected a list");
      value(v, attr, where, depth);
    } else if (kind == "key") {
      // For "key" and "keys" the value stays empty and `ref` tells the caller to use `keys`.
      // Whether nodes with those keys exist is not checked here.
      attr.ref = Attr::Ref::One;
      attr.keys = {str(v, where)};
    } else if (kind == "keys") {
      attr.ref = Attr::Ref::Many;
      attr.keys = texts(v, where);
    } else {
      fail(where, "unknown attribute kind \"" + kind + "\"");
    }
  } else {
    fail(where, "unsupported value");
  }
}

// Names are matched exactly, case included.
Trigger trigger(const std::string& name, const std::string& where) {
  static const std::pair<const char*, Trigger> names[] = {
      {"press", Trigger::Press},
      {"showMenu", Trigger::ShowMenu},
      {"cancel", Trigger::Cancel},
      {"raise", Trigger::Raise},
      {"scrollToVisible", Trigger::ScrollToVisible},
      {"action", Trigger::Action},
      {"click", Trigger::Click},
      {"hover", Trigger::Hover},
      {"leave", Trigger::Leave},
      {"focus", Trigger::Focus},
      {"valueWrite", Trigger::ValueWrite},
      {"key", Trigger::Key},
      {"signal", Trigger::Signal}};
  for (const auto& [n, t] : names)
    if (name == n) return t;
  fail(where, "unknown trigger \"" + name + "\"");
}

// The kind is itself a field name and its value is the target: {"show": "menu", "after": 0.5}
// gives Show on "menu" with a delay of 0.5. The kind may turn up after the other fields, so checks
// that depend on it wait until the loop is done.
Effect effect(const json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "expected an effect object");
  using K = Effect::Kind;
  static const std::pair<const char*, K> kinds[] = {{"show", K::Show},
                                                    {"hide", K::Hide},
                                                    {"remove", K::Remove},
                                                    {"replace", K::Replace},
                                                    {"fill", K::Fill},
                                                    {"append", K::Append},
                                                    {"set", K::Set},
                                                    {"focus", K::Focus},
                                                    {"openWindow", K::OpenWindow},
                                                    {"openMenu", K::OpenMenu},
                                                    {"closeWindow", K::CloseWindow},
                                                    {"front", K::Front},
                                                    {"quit", K::Quit},
                                                    {"start", K::Start},
                                                    {"restart", K::Restart},
                                                    {"unresponsive", K::Unresponsive},
                                                    {"selectNext", K::SelectNext},
                                                    {"selectPrevious", K::SelectPrevious},
                                                    {"pickSelected", K::PickSelected},
                                                    {"hook", K::Hook}};
  Effect e;
  bool found = false;
  for (const auto& [k, v] : j.items()) {
    if (k == "after") {
      e.delay = num(v, where + ".after");
      if (e.delay < 0) fail(where, "negative delay");
    } else if (k == "with") {
      e.templateName = str(v, where + ".with");
    } else if (k == "attrs") {
      if (!v.is_object()) fail(where + ".attrs", "expected an object");
      for (const auto& [name, val] : v.items()) {
        Attr a;
        value(val, a, where + ".attrs." + name);
        // An effect stores its attributes as name and value pairs, which have no room for an
        // element reference.
        if (a.ref != Attr::Ref::None) fail(where + ".attrs." + name, "no element values here");
        e.attrs.emplace_back(name, a.value);
      }
    } else if (k == "value") {
      // Accepted beside whatever kind the effect has, since the kind may not be known yet at this
      // point.
      e.flag = boolean(v, where + ".value");
    } else if (k == "args") {
      if (!v.is_object()) fail(where + ".args", "expected an object");
      for (const auto& [name, val] : v.items()) e.args[name] = str(val, where + ".args");
    } else {
      bool kindName = false;
      for (const auto& [name, kind] : kinds)
        if (k == name) {
          // An object such as {"show": "a", "hide": "b"} is refused, as an Effect holds one kind
          // and one target.
          if (found) fail(where, "more than one effect in one object");
          found = kindName = true;
          e.kind = kind;
          // For a hook the value is the name it was registered under, so `target` stays empty.
          if (kind == K::Hook)
            e.name = str(v, where + "." + k);
          else
            e.target = str(v, where + "." + k);
        }
      if (!kindName) fail(where, "unknown effect \"" + k + "\"");
    }
  }
  // Catches objects with only side fields, such as {"after": 1}, which would otherwise become a
  // Set effect by default.
  if (!found) fail(where, "effect without a kind");
  // These five kinds take their nodes from a template. An empty "with" counts as missing.
  bool needsTemplate = e.kind == K::Replace || e.kind == K::Fill || e.kind == K::Append ||
                       e.kind == K::OpenWindow || e.kind == K::OpenMenu;
  if (needsTemplate && e.templateName.empty()) fail(where, "needs \"with\": a template name");
  return e;
}

// Serves both nodes and applications; `where` tells them apart in complaints.
std::vector<Reaction> reactions(const json& j, const std::string& where) {
  if (!j.is_array()) fail(where, "expected a list of reactions");
  std::vector<Reaction> out;
  for (size_t i = 0; i < j.size(); ++i) {
    std::string here = where + "[" + std::to_string(i) + "]";
    const json& r = j[i];
    allowOnly(r, {"on", "name", "code", "flags", "while", "do"}, here);
    if (!r.contains("on")) fail(here, "reaction without \"on\"");
    Reaction out1;
    out1.on = trigger(str(r["on"], here + ".on"), here);
    if (r.contains("name")) out1.name = str(r["name"], here + ".name");
    if (r.contains("code"))
      out1.keyCode = static_cast<uint16_t>(whole(r["code"], 0, 65535, here + ".code"));
    // The upper bound of 1e15 lies below 2^53, so the flags pass through double without losing a
    // bit.
    if (r.contains("flags"))
      out1.flags = static_cast<uint64_t>(whole(r["flags"], 0, 1e15, here + ".flags"));
    if (r.contains("while")) out1.whileShown = str(r["while"], here + ".while");
    // Only these two triggers are told apart by name; an empty name counts as none.
    if ((out1.on == Trigger::Action || out1.on == Trigger::Signal) && out1.name.empty())
      fail(here, "needs a \"name\"");
    // The presence of the field is tested, not its value, because 0 is an accepted code and also
    // the default of `keyCode`.
    if (out1.on == Trigger::Key && !r.contains("code")) fail(here, "needs a key \"code\"");
    // A reaction without "do" is accepted and has no effects.
    if (r.contains("do")) {
      const json& d = r["do"];
      if (!d.is_array()) fail(here + ".do", "expected a list of effects");
      for (size_t k = 0; k < d.size(); ++k)
        out1.effects.push_back(effect(d[k], here + ".do[" + std::to_string(k) + "]"));
    }
    out.push_back(std::move(out1));
  }
  return out;
}

// Reads one element and, by recursion, its children. Defaults for a window are laid down first,
// then each field of the object overwrites or adds to them; the role is checked at the end.
NodeSpec nodeSpec(const json& j, const std::string& where, bool isWindow, int depth = 0) {
  if (!j.is_object()) fail(where, "expected a node object");
  if (depth > kMaxTreeDepth)
    fail(where, "elements nested deeper than " + std::to_string(kMaxTreeDepth));
  NodeSpec n;
  if (isWindow) n = window("");
  // window("") has set an empty AXTitle. It is taken out so that a window without a "title" has no
  // such attribute at all, rather than an empty one. For other nodes the list is still empty and
  // nothing happens.
  n.attrs.erase(std::remove_if(n.attrs.begin(), n.attrs.end(),
                               [](const Attr& a) { return a.name == "AXTitle"; }),
                n.attrs.end());
  static const std::pair<const char*, const char*> textAttrs[] = {
      {"title", "AXTitle"},
      {"subrole", "AXSubrole"},
      {"description", "AXDescription"},
      {"placeholder", "AXPlaceholderValue"},
      {"help", "AXHelp"},
      {"identifier", "AXIdentifier"},
      {"domId", "AXDOMIdentifier"}};
  static const std::pair<const char*, const char*> boolAttrs[] = {{"enabled", "AXEnabled"},
                                                                  {"expanded", "AXExpanded"},
                                                                  {"selected", "AXSelected"},
                                                                  {"minimized", "AXMinimized"}};
  // The key is added to the place before the loop, so even fields visited ahead of "key" are
  // reported with it, as in apps[0](trae).windows[1](main).frame. A key that is not a text is
  // skipped here and refused in the loop.
  std::string here = where;
  if (j.contains("key") && j["key"].is_string()) here += "(" + j["key"].get<std::string>() + ")";
  for (const auto& [k, v] : j.items()) {
    std::string at = here + "." + k;
    bool done = false;
    for (const auto& [field, attr] : textAttrs)
      if (k == field) {
        // The library visits object members sorted by name, so "attrs" comes before these short
        // fields. When both give the same attribute, set replaces it and the short field wins.
        n.set(attr, str(v, at));
        done = true;
      }
    for (const auto& [field, attr] : boolAttrs)
      if (k == field) {
        n.set(attr, boolean(v, at));
        done = true;
      }
    // The chain below ends in a complaint about unknown fields, so a field already handled must
    // not reach it.
    if (done) continue;
    if (k == "key")
      n.key = str(v, at);
    else if (k == "role")
      n.role = str(v, at);
    else if (k == "hidden")
      n.hidden = boolean(v, at);
    else if (k == "focused")
      n.focused = boolean(v, at);
    else if (k == "main")
      n.main = boolean(v, at);
    else if (k == "electron")
      n.electron = boolean(v, at);
    else if (k == "enabledBy")
      n.enabledBy = str(v, at);
    else if (k == "enabledOnPaste")
      n.enabledOnPaste = boolean(v, at);
    else if (k == "value") {
      // Built as an Attr instead of through the builder's value(), which takes a plain value and
      // would lose an element reference.
      Attr a;
      a.name = "AXValue";
      value(v, a, at);
      n.attrs.push_back(a);
    } else if (k == "classes")
      n.classes(texts(v, at));
    else if (k == "url")
      n.url(str(v, at));
    else if (k == "frame") {
      // The four numbers are x, y, width and height, and become the two attributes AXPosition and
      // AXSize.
      auto f = numbers(v, 4, at);
      n.frame(f[0], f[1], f[2], f[3]);
    } else if (k == "actions")
      n.actions = texts(v, at);
    else if (k == "attrs") {
      if (!v.is_object()) fail(at, "expected an object");
      for (const auto& [name, val] : v.items()) {
        Attr a;
        a.name = name;
        value(val, a, at + "." + name);
        // Clears an earlier entry of the same name, such as the AXSubrole that window() gives, so
        // that the new one does not stand beside it. Element references are allowed here, unlike
        // in the attributes of an application.
        std::erase_if(n.attrs, [&](const Attr& x) { return x.name == a.name; });
        n.attrs.push_back(a);
      }
    } else if (k == "children") {
      if (!v.is_array()) fail(at, "expected a list of nodes");
      // Children are never taken for windows, so each must state its own role.
      for (size_t i = 0; i < v.size(); ++i)
        n.children.push_back(nodeSpec(v[i], at + "[" + std::to_string(i) + "]", false, depth + 1));
    } else if (k == "on")
      n.reactions = reactions(v, at);
    else if (k == "faults") {
      if (!v.is_array()) fail(at, "expected a list of faults");
      for (const auto& f : v) {
        allowOnly(f, {"op", "name", "code", "acts"}, at);
        Fault fault;
        // A fault without "op" is on reads, and one without "name" is on every attribute or action
        // of that operation.
        std::string op = f.contains("op") ? str(f["op"], at + ".op") : "read";
        auto named = faultOpNamed(op);
        if (!named) fail(at, "unknown fault op \"" + op + "\"");
        fault.op = *named;
        if (f.contains("name")) fault.name = str(f["name"], at + ".name");
        // The bounds are those of a signed 32-bit integer, so the cast keeps the value. Without a
        // code the fault answers kAXErrorFailure.
        if (f.contains("code"))
          fault.code =
              static_cast<int32_t>(whole(f["code"], -2147483648.0, 2147483647.0, at + ".code"));
        if (f.contains("acts")) fault.acts = boolean(f["acts"], at + ".acts");
        n.faults.push_back(fault);
      }
    } else
      fail(here, "unknown field \"" + k + "\"");
  }
  // Runs after the loop because the role may come from any position. A window has AXWindow from
  // the start and fails only if the scene writes an empty role.
  if (n.role.empty()) fail(here, "node without a role");
  return n;
}

// Every field is optional: an empty object describes code with no identifier, no known anchor and
// no certificates, whose signature is valid.
Signing signing(const json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "expected an object");
  allowOnly(j, {"identifier", "anchor", "certificates", "valid"}, where);
  Signing s;
  if (j.contains("identifier")) s.identifier = str(j["identifier"], where + ".identifier");
  if (j.contains("anchor")) s.anchor = str(j["anchor"], where + ".anchor");
  // Only the three anchors that Signing describes are let through; a missing one is the same as
  // "".
  if (s.anchor != "" && s.anchor != "apple" && s.anchor != "apple generic")
    fail(where + ".anchor", "expected \"apple\", \"apple generic\" or \"\"");
  if (j.contains("valid")) s.valid = boolean(j["valid"], where + ".valid");
  if (j.contains("certificates")) {
    const json& chain = j["certificates"];
    if (!chain.is_array()) fail(where + ".certificates", "expected a list of certificates");
    // The order of the list is kept, leaf first, because requirements address certificates by
    // position. Field names such as "subject.OU" are free, but their values must be texts.
    for (size_t i = 0; i < chain.size(); ++i) {
      std::string at = where + ".certificates[" + std::to_string(i) + "]";
      if (!chain[i].is_object()) fail(at, "expected an object of field texts");
      std::map<std::string, std::string> fields;
      for (auto& [field, text] : chain[i].items()) fields[field] = str(text, at + "." + field);
      s.certificates.push_back(std::move(fields));
    }
  }
  return s;
}

// "key", "bundleId" and "bundle" are required; any other field that is absent keeps the default of
// AppSpec.
AppSpec appSpec(const json& j, const std::string& where) {
  allowOnly(j,
            {"key", "bundleId", "bundle", "pid", "running", "hidden", "chromium", "unresponsive",
             "refusesActivation", "activationDelay", "launchDelay", "signatures", "signing",
             "windows", "menus", "tools", "reactions", "attrs"},
            where);
  AppSpec a;
  // Read first so that all later complaints can carry the key beside the index, as in
  // apps[0](trae).pid.
  if (!j.contains("key")) fail(where, "app without a \"key\"");
  a.key = str(j["key"], where + ".key");
  std::string here = where + "(" + a.key + ")";
  if (!j.contains("bundleId")) fail(here, "app without a \"bundleId\"");
  if (!j.contains("bundle")) fail(here, "app without a \"bundle\"");
  a.bundleId = str(j["bundleId"], here + ".bundleId");
  a.bundle = str(j["bundle"], here + ".bundle");
  // Left unset when absent, which means a pid is assigned; 0 and negative numbers are refused.
  if (j.contains("pid"))
    a.pid = static_cast<platform::Pid>(whole(j["pid"], 1, 2147483647.0, here + ".pid"));
  if (j.contains("running")) a.running = boolean(j["running"], here + ".running");
  if (j.contains("hidden")) a.hidden = boolean(j["hidden"], here + ".hidden");
  if (j.contains("chromium")) a.chromium = boolean(j["chromium"], here + ".chromium");
  if (j.contains("unresponsive"))
    a.unresponsive = boolean(j["unresponsive"], here + ".unresponsive");
  if (j.contains("refusesActivation"))
    a.refusesActivation = boolean(j["refusesActivation"], here + ".refusesActivation");
  if (j.contains("activationDelay"))
    a.activationDelay = num(j["activationDelay"], here + ".activationDelay");
  if (j.contains("launchDelay")) a.launchDelay = num(j["launchDelay"], here + ".launchDelay");
  if (j.contains("signatures")) a.signatures = texts(j["signatures"], here + ".signatures");
  if (j.contains("signing")) a.signing = signing(j["signing"], here + ".signing");
  if (j.contains("windows")) {
    const json& w = j["windows"];
    if (!w.is_array()) fail(here + ".windows", "expected a list of windows");
    // Passing true makes {"title": "Inbox"} enough for a window, with its role and subrole filled
    // in.
    for (size_t i = 0; i < w.size(); ++i)
      a.windows.push_back(nodeSpec(w[i], here + ".windows[" + std::to_string(i) + "]", true));
  }
  if (j.contains("menus")) {
    const json& m = j["menus"];
    if (!m.is_array()) fail(here + ".menus", "expected a list of nodes");
    // A menu gets no defaults and must name its role.
    for (size_t i = 0; i < m.size(); ++i)
      a.menus.push_back(nodeSpec(m[i], here + ".menus[" + std::to_string(i) + "]", false));
  }
  if (j.contains("tools")) a.tools = texts(j["tools"], here + ".tools");
  if (j.contains("reactions")) a.reactions = reactions(j["reactions"], here + ".reactions");
  if (j.contains("attrs")) {
    const json& at = j["attrs"];
    if (!at.is_object()) fail(here + ".attrs", "expected an object");
    for (const auto& [name, val] : at.items()) {
      Attr attr;
      value(val, attr, here + ".attrs." + name);
      // Application attributes are stored as plain pairs, so a reference to an element has nowhere
      // to go.
      if (attr.ref != Attr::Ref::None) fail(here + ".attrs." + name, "no element values here");
      a.attrs.emplace_back(name, attr.value);
    }
  }
  return a;
}

// Seconds per request: one number for the accessibility requests, or an object by kind.
Latency latency(const json& j) {
  // Written as a negated range so that a value that compares false with everything, such as NaN,
  // is refused as well.
  auto seconds = [](const json& v, const std::string& where) {
    double d = num(v, where);
    if (!(d >= 0 && d <= 60)) fail(where, "expected seconds from 0 to 60");
    return d;
  };
  Latency l;
  // The short form covers element requests only: 0.05 sets `accessibility` to 0.05 and leaves
  // `input` and `pasteboard` at 0.
  if (j.is_number()) {
    l.accessibility = seconds(j, "latency");
    return l;
  }
  allowOnly(j, {"accessibility", "input", "pasteboard"}, "latency");
  if (j.contains("accessibility"))
    l.accessibility = seconds(j["accessibility"], "latency.accessibility");
  if (j.contains("input")) l.input = seconds(j["input"], "latency.input");
  if (j.contains("pasteboard")) l.pasteboard = seconds(j["pasteboard"], "latency.pasteboard");
  return l;
}

// Every field is optional, so {} is a valid scene with no apps. Places in complaints start at the
// top-level field, and parseScene puts "scene: " before them.
Scene scene(const json& j) {
  allowOnly(
      j,
      {"clock", "front", "pointer", "pasteboard", "untrustedTools", "latency", "templates", "apps"},
      "scene");
  Scene s;
  if (j.contains("clock")) {
    std::string c = str(j["clock"], "clock");
    if (c == "virtual")
      s.clock = ClockMode::Virtual;
    else if (c == "real")
      s.clock = ClockMode::Real;
    else
      fail("clock", "expected \"virtual\" or \"real\"");
  }
  // Taken as written; it is not compared with the keys of the apps here.
  if (j.contains("front")) s.front = str(j["front"], "front");
  if (j.contains("pointer")) {
    auto p = numbers(j["pointer"], 2, "pointer");
    s.pointer = {p[0], p[1]};
  }
  if (j.contains("pasteboard")) {
    const json& p = j["pasteboard"];
    allowOnly(p, {"changeCount", "items", "refusesWrites"}, "pasteboard");
    if (p.contains("refusesWrites"))
      s.pasteboardRefusesWrites = boolean(p["refusesWrites"], "pasteboard.refusesWrites");
    if (p.contains("changeCount"))
      s.changeCount = whole(p["changeCount"], 0, 1e15, "pasteboard.changeCount");
    if (p.contains("items")) {
      const json& items = p["items"];
      if (!items.is_array()) fail("pasteboard.items", "expected a list of items");
      for (const auto& item : items) {
        // An item is a list of pairs rather than an object, which keeps the types in the order
        // written and allows one to occur twice.
        if (!item.is_array()) fail("pasteboard.items", "an item is a list of [type, data]");
        platform::PasteboardItem out;
        for (const auto& pair : item) {
          if (!pair.is_array() || pair.size() != 2)
            fail("pasteboard.items", "an entry is [type, data]");
          out.entries.emplace_back(str(pair[0], "pasteboard.items"),
                                   str(pair[1], "pasteboard.items"));
        }
        s.pasteboard.push_back(std::move(out));
      }
    }
  }
  if (j.contains("untrustedTools")) s.untrustedTools = texts(j["untrustedTools"], "untrustedTools");
  // Stays unset when the scene says nothing, so that "not given" can be told from a latency of
  // zero.
  if (j.contains("latency")) s.latency = latency(j["latency"]);
  if (j.contains("templates")) {
    const json& t = j["templates"];
    if (!t.is_object()) fail("templates", "expected an object of templates");
    for (const auto& [name, v] : t.items()) {
      std::string where = "templates." + name;
      std::vector<NodeSpec> nodes;
      // A template is a list of nodes or, for short, a single node; both are stored as a list.
      if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) {
          // A top-level template node without a role is read as a window, which suits openWindow.
          // Any other node must name its role, even when it is meant as the content of a window.
          bool isWindow = v[i].is_object() && !v[i].contains("role");
          nodes.push_back(nodeSpec(v[i], where + "[" + std::to_string(i) + "]", isWindow));
        }
      } else {
        nodes.push_back(nodeSpec(v, where, v.is_object() && !v.contains("role")));
      }
      s.templates[name] = std::move(nodes);
    }
  }
  if (j.contains("apps")) {
    const json& apps = j["apps"];
    if (!apps.is_array()) fail("apps", "expected a list of apps");
    // The order is kept, as it is the stacking order with the front app first.
    for (size_t i = 0; i < apps.size(); ++i)
      s.apps.push_back(appSpec(apps[i], "apps[" + std::to_string(i) + "]"));
  }
  return s;
}

}  // namespace

// Parsing and reading have separate try blocks so that bad syntax is reported as malformed JSON
// and a bad scene by its place. No exception of either kind reaches the caller; on failure the
// scene is empty and `error` is set.
SceneResult parseScene(const std::string& text) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    return {std::nullopt, std::string("scene: malformed JSON: ") + e.what()};
  }
  try {
    return {scene(j), {}};
  } catch (const SceneError& e) {
    // Gives texts such as "scene: apps[0](trae).pid: expected a whole number from 1 to
    // 2147483647".
    return {std::nullopt, "scene: " + e.message};
  } catch (const json::exception& e) {
    // A backstop for errors the JSON library raises itself while the scene is being read; these
    // carry no place.
    return {std::nullopt, std::string("scene: ") + e.what()};
  }
}

std::optional<platform::Value> parseValue(const std::string& text, std::string& error) {
  try {
    Attr a;
    // Uses the same reader as scenes, so both accept the same forms; "value" stands in for the
    // place in complaints.
    value(json::parse(text), a, "value");
    if (a.ref != Attr::Ref::None) fail("value", "element references are not values here");
    // The text "null" yields a result that holds an empty value, which is not the same as no
    // result. `error` is left untouched on success.
    return a.value;
  } catch (const SceneError& e) {
    error = e.message;
  } catch (const json::exception& e) {
    error = std::string("malformed JSON: ") + e.what();
  }
  return std::nullopt;
}

SceneResult readSceneFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {std::nullopt, "scene: cannot read " + path};
  std::ostringstream text;
  // An empty file gives an empty text, which parseScene then reports as malformed JSON.
  text << in.rdbuf();
  SceneResult r = parseScene(text.str());
  // Puts the path before the message, as in "desk.json: scene: apps: expected a list of apps". The
  // message for a file that cannot be opened already names it.
  if (!r.ok()) r.error = path + ": " + r.error;
  return r;
}

}  // namespace simdesk
