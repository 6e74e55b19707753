// Turning scenes into the model: bundles on disk, processes, element trees, templates.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/bundle.h"
#include "simdesk/markup.h"
#include "simdesk/model.h"

namespace simdesk {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> writeBundle(const std::string& path, const std::string& identifier) {
  std::error_code ec;
  fs::create_directories(fs::path(path) / "Contents", ec);
  if (ec) return "cannot create bundle " + path + ": " + ec.message();
  std::ofstream out(fs::path(path) / "Contents" / "Info.plist", std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "  <key>CFBundleIdentifier</key>\n  <string>"
      << markupEscaped(identifier)
      << "</string>\n  <key>CFBundlePackageType</key>\n  <string>APPL</string>\n</dict>\n"
         "</plist>\n";
  if (!out) return "cannot write " + path + "/Contents/Info.plist";
  return std::nullopt;
}

std::vector<std::string> defaultActions(const std::string& role) {
  static const char* pressable[] = {
      "AXButton", "AXLink", "AXCheckBox",   "AXRadioButton",        "AXMenuItem", "AXMenuItemRadio",
      "AXOption", "AXTab",  "AXMenuButton", "AXDisclosureTriangle", "AXCell",     "AXRow"};
  if (role == "AXPopUpButton") return {"AXPress", "AXShowMenu"};
  if (role == "AXWindow") return {"AXRaise"};
  for (const char* r : pressable)
    if (role == r) return {"AXPress"};
  return {};
}

const char* actionOf(const Reaction& r) {
  switch (r.on) {
    case Trigger::Press:
      return "AXPress";
    case Trigger::ShowMenu:
      return "AXShowMenu";
    case Trigger::Cancel:
      return "AXCancel";
    case Trigger::Raise:
      return "AXRaise";
    case Trigger::ScrollToVisible:
      return "AXScrollToVisible";
    case Trigger::Action:
      return r.name.c_str();
    default:
      return nullptr;
  }
}

// Scene checks before anything is built, so a bad scene changes nothing.
struct Checker {
  const Scene& scene;
  const Model& state;
  std::set<std::string> keys;
  std::set<std::string> appKeys;
  std::string error;

  void collect(const NodeSpec& n) {
    if (!n.key.empty()) keys.insert(n.key);
    for (const auto& c : n.children) collect(c);
  }
  bool nodeKnown(const std::string& k) const {
    return k == "self" || keys.count(k) || state.findKey(k) != 0;
  }
  bool appKnown(const std::string& k) const {
    if (appKeys.count(k)) return true;
    for (const auto& i : state.installed)
      if (i.spec->key == k) return true;
    return false;
  }
  bool templKnown(const std::string& t) const {
    return scene.templates.count(t) || state.templates.count(t);
  }
  void fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = where + ": " + what;
  }
  void effects(const std::vector<Reaction>& rs, const std::string& where) {
    for (const auto& r : rs) {
      if (!r.whileShown.empty() && !nodeKnown(r.whileShown))
        fail(where, "unknown key \"" + r.whileShown + "\"");
      for (const auto& e : r.effects) {
        using K = Effect::Kind;
        switch (e.kind) {
          case K::OpenWindow:
          case K::OpenMenu:
          case K::Front:
          case K::Quit:
          case K::Start:
          case K::Restart:
          case K::Unresponsive:
            if (!appKnown(e.target)) fail(where, "unknown app \"" + e.target + "\"");
            break;
          case K::Hook:
            if (!e.callback && !state.hooks.count(e.name))
              fail(where, "unknown hook \"" + e.name + "\"");
            break;
          default:
            if (!nodeKnown(e.target)) fail(where, "unknown key \"" + e.target + "\"");
        }
        if ((e.kind == K::Replace || e.kind == K::Fill || e.kind == K::Append ||
             e.kind == K::OpenWindow || e.kind == K::OpenMenu) &&
            !templKnown(e.templateName))
          fail(where, "unknown template \"" + e.templateName + "\"");
      }
    }
  }
  void check(const NodeSpec& n, const std::string& where) {
    std::string here = where + "/" + (n.key.empty() ? n.role : n.key);
    if (n.role.empty()) fail(here, "node without a role");
    for (const auto& a : n.attrs)
      for (const auto& k : a.keys)
        if (!nodeKnown(k)) fail(here, "unknown key \"" + k + "\" in " + a.name);
    if (!n.enabledBy.empty() && !nodeKnown(n.enabledBy))
      fail(here, "unknown key \"" + n.enabledBy + "\" in enabledBy");
    effects(n.reactions, here);
    for (const auto& c : n.children) check(c, here);
  }
  std::string run() {
    for (const auto& a : scene.apps) {
      if (a.key.empty()) fail("app", "app without a key");
      if (appKeys.count(a.key)) fail("app " + a.key, "duplicate app key");
      appKeys.insert(a.key);
      for (const auto& w : a.windows) collect(w);
      for (const auto& m : a.menus) collect(m);
    }
    for (const auto& [name, t] : scene.templates)
      for (const auto& n : t) collect(n);
    for (const auto& a : scene.apps) {
      if (a.bundleId.empty()) fail("app " + a.key, "no bundle identifier");
      if (a.bundle.empty()) fail("app " + a.key, "no bundle path");
      for (const auto& w : a.windows) check(w, "app " + a.key);
      for (const auto& m : a.menus) check(m, "app " + a.key);
      effects(a.reactions, "app " + a.key);
      if (a.pid && (*a.pid <= 0 || state.apps.count(*a.pid)))
        fail("app " + a.key, "pid " + std::to_string(*a.pid) + " is taken or invalid");
    }
    for (const auto& [name, t] : scene.templates)
      for (const auto& n : t) check(n, "template " + name);
    if (!scene.front.empty() && !appKnown(scene.front))
      fail("front", "unknown app \"" + scene.front + "\"");
    return error;
  }
};

}  // namespace

std::optional<std::string> Model::load(const Scene& scene, const std::string& bundleRoot) {
  Checker checker{scene, *this, {}, {}, {}};
  if (std::string err = checker.run(); !err.empty()) return "scene: " + err;
  std::set<Pid> pids;
  for (const auto& a : scene.apps)
    if (a.pid && !pids.insert(*a.pid).second)
      return "scene: app " + a.key + ": duplicate pid " + std::to_string(*a.pid);

  // Relative bundles are written under the bundle root and nowhere else; checked before the
  // model changes.
  const std::string root = platform::standardizePath(bundleRoot);
  const std::string inside = root == "/" ? root : root + "/";
  auto absolute = [](const AppSpec& a) { return !a.bundle.empty() && a.bundle.front() == '/'; };
  std::vector<std::string> paths;
  for (const auto& spec : scene.apps) {
    paths.push_back(platform::standardizePath(absolute(spec) ? spec.bundle : inside + spec.bundle));
    if (!absolute(spec) && (paths.back() == root || !paths.back().starts_with(inside)))
      return "scene: app " + spec.key + ": bundle \"" + spec.bundle + "\" leaves the bundle root";
  }

  std::vector<std::pair<size_t, std::optional<Pid>>> toStart;
  for (size_t i = 0; i < scene.apps.size(); ++i) {
    const AppSpec& spec = scene.apps[i];
    const std::string& path = paths[i];
    // A bundle that already exists at an absolute path is used as it is, never rewritten.
    bool keep = absolute(spec) && fs::exists(fs::path(path) / "Contents" / "Info.plist");
    if (!keep)
      if (auto err = writeBundle(path, spec.bundleId)) return "scene: " + *err;
    installed.push_back(Installed{std::make_shared<const AppSpec>(spec), path,
                                  std::make_shared<const std::vector<Reaction>>(spec.reactions)});
    if (spec.running) toStart.emplace_back(installed.size() - 1, spec.pid);
  }
  for (const auto& [name, t] : scene.templates) templates[name] = t;
  for (const auto& [index, pid] : toStart) spawn(index, pid);

  if (!scene.front.empty()) {
    if (auto pid = pidOfKey(scene.front)) setFront(*pid);
  } else if (!front && !toStart.empty()) {
    if (auto pid = pidOfKey(installed[toStart.front().first].spec->key)) setFront(*pid);
  }
  pointer = scene.pointer;
  return std::nullopt;
}

Pid Model::spawn(size_t index, std::optional<Pid> wanted) {
  Pid pid = wanted ? *wanted : nextPid;
  while (apps.count(pid)) pid = ++nextPid;
  if (pid >= nextPid) nextPid = pid + 1;
  const AppSpec& spec = *installed[index].spec;
  App& a = apps[pid];
  a.pid = pid;
  a.installed = index;
  a.hidden = spec.hidden;
  a.unresponsive = spec.unresponsive;
  std::vector<std::pair<NodeId, const Attr*>> refs;
  NodeId focus = 0;
  for (const auto& w : spec.windows) {
    a.windows.push_back(build(w, pid, 0, refs, &focus));
    if (w.main && !a.main) a.main = a.windows.back();
  }
  for (const auto& m : spec.menus) {
    a.menus.push_back(build(m, pid, 0, refs, &focus));
    nodes[a.menus.back()].appMenu = true;
  }
  a.focus = focus;
  resolveRefs(refs);
  refreshEnabled();
  stacking.push_back(pid);
  return pid;
}

NodeId Model::build(const NodeSpec& spec, Pid pid, NodeId parent,
                    std::vector<std::pair<NodeId, const Attr*>>& refs, NodeId* focusOut) {
  NodeId id = nextId++;
  Node n;
  n.id = id;
  n.parent = parent;
  n.pid = pid;
  n.hidden = spec.hidden;
  n.electron = spec.electron;
  n.key = spec.key;
  n.role = spec.role;
  for (const auto& a : spec.attrs) {
    if (a.ref == Attr::Ref::None)
      n.setAttr(a.name, a.value);
    else
      refs.emplace_back(id, &a);
  }
  n.actions = spec.actions ? *spec.actions : defaultActions(spec.role);
  for (const auto& r : spec.reactions)
    if (const char* action = actionOf(r))
      if (std::find(n.actions.begin(), n.actions.end(), action) == n.actions.end())
        n.actions.push_back(action);
  if (!spec.reactions.empty())
    n.reactions = std::make_shared<const std::vector<Reaction>>(spec.reactions);
  n.faults = spec.faults;
  if (spec.focused && focusOut) *focusOut = id;
  if (!spec.enabledBy.empty()) enabledBy[id] = {spec.enabledBy, spec.enabledOnPaste};
  if (!n.key.empty()) byKey[n.key].push_back(id);
  n.children.reserve(spec.children.size());
  nodes.emplace(id, std::move(n));
  std::vector<NodeId> kids;
  kids.reserve(spec.children.size());
  for (const auto& c : spec.children) kids.push_back(build(c, pid, id, refs, focusOut));
  nodes[id].children = std::move(kids);
  return id;
}

void Model::resolveRefs(const std::vector<std::pair<NodeId, const Attr*>>& refs) {
  for (const auto& ref : refs) {
    const NodeId id = ref.first;
    const Attr* attr = ref.second;
    Node* n = node(id);
    if (!n) continue;
    auto elementOf = [&](const std::string& k) -> Value {
      NodeId target = k == "self" ? id : findKey(k);
      const Node* t = node(target);
      if (!t) return Value();
      return Element{nullptr, t->pid, t->id};
    };
    if (attr->ref == Attr::Ref::One) {
      n->setAttr(attr->name, attr->keys.empty() ? Value() : elementOf(attr->keys.front()));
    } else {
      Value::List list;
      for (const auto& k : attr->keys) {
        Value v = elementOf(k);
        if (!v.empty()) list.push_back(v);
      }
      n->setAttr(attr->name, list);
    }
  }
}

std::vector<NodeId> Model::buildAll(const std::vector<NodeSpec>& specs, Pid pid, NodeId parent) {
  std::vector<std::pair<NodeId, const Attr*>> refs;
  std::vector<NodeId> out;
  NodeId focus = 0;
  for (const auto& s : specs) out.push_back(build(s, pid, parent, refs, &focus));
  resolveRefs(refs);
  refreshEnabled();
  if (focus)
    if (App* a = running(pid)) a->focus = focus;
  return out;
}

void Model::detach(Node& n) {
  if (n.parent) {
    if (Node* p = node(n.parent)) std::erase(p->children, n.id);
  } else if (App* a = app(n.pid)) {
    std::erase(n.appMenu ? a->menus : a->windows, n.id);
    if (a->main == n.id) a->main = 0;
  }
}

void Model::destroy(NodeId id) {
  Node* n = node(id);
  if (!n) return;
  std::vector<NodeId> kids = n->children;
  if (App* a = app(n->pid))
    if (a->focus == id) a->focus = 0;
  if (!n->key.empty()) {
    auto it = byKey.find(n->key);
    if (it != byKey.end()) {
      std::erase(it->second, id);
      if (it->second.empty()) byKey.erase(it);
    }
  }
  enabledBy.erase(id);
  nodes.erase(id);
  for (NodeId k : kids) destroy(k);
}

}  // namespace simdesk
