#include "simdesk/server/scene_diff.h"

#include <map>
#include <ostream>

#include "simdesk/entry_text.h"

namespace simdesk::server {
namespace {

// What the tools recognise an element by, besides its role.
constexpr const char* kCompared[] = {
    "AXSubrole",          "AXTitle",      "AXDescription",   "AXValue",
    "AXPlaceholderValue", "AXIdentifier", "AXDOMIdentifier", "AXDOMClassList"};

struct Flat {
  std::string path;
  std::string role;
  int parent = -1;  // index in the same list; -1: the application
  std::map<std::string, std::string> compared;
  bool hidden = false;
  bool paired = false;
};

std::optional<std::string> valueText(const platform::Value& v) {
  if (const auto* s = v.as<std::string>()) return shownText(*s);
  if (const auto* b = v.as<bool>()) return *b ? "true" : "false";
  if (const auto* d = v.as<double>()) return std::to_string(*d);
  if (const auto* list = v.as<platform::Value::List>()) {
    std::string out;
    for (const auto& item : *list)
      if (const auto* s = item.as<std::string>()) out += (out.empty() ? "" : " ") + *s;
    return "[" + out + "]";
  }
  return std::nullopt;
}

void flatten(const std::vector<NodeSpec>& nodes, const std::string& parentPath, int parent,
             std::vector<Flat>& out) {
  std::map<std::string, int> keyless;  // per role, the keyless nodes seen so far
  for (const NodeSpec& n : nodes) {
    Flat f;
    f.role = n.role;
    f.parent = parent;
    f.hidden = n.hidden;
    f.path = parentPath + "/" + n.role +
             (n.key.empty() ? ":" + std::to_string(++keyless[n.role]) : "[" + n.key + "]");
    for (const Attr& a : n.attrs)
      for (const char* name : kCompared)
        if (a.name == name)
          if (auto text = valueText(a.value)) f.compared[name] = *text;
    const std::string path = f.path;  // `out` grows below: no reference into it
    out.push_back(std::move(f));
    flatten(n.children, path, static_cast<int>(out.size()) - 1, out);
  }
}

std::vector<Flat> flatApp(const AppSpec& app) {
  std::vector<Flat> out;
  flatten(app.windows, app.key, -1, out);
  flatten(app.menus, app.key + "/menus", -1, out);
  return out;
}

std::string described(const Flat& f) {
  std::string out = f.path + " " + f.role;
  for (const char* label : {"AXTitle", "AXDescription", "AXValue"})
    if (auto it = f.compared.find(label); it != f.compared.end()) return out + " " + it->second;
  return out;
}

std::string changes(const Flat& a, const Flat& b) {
  std::string out;
  auto add = [&](const std::string& what) { out += (out.empty() ? "" : "; ") + what; };
  if (a.role != b.role) add("role " + a.role + " -> " + b.role);
  for (const char* name : kCompared) {
    auto x = a.compared.find(name), y = b.compared.find(name);
    std::string before = x == a.compared.end() ? "(none)" : x->second;
    std::string after = y == b.compared.end() ? "(none)" : y->second;
    if (before != after) add(std::string(name) + " " + before + " -> " + after);
  }
  if (a.hidden != b.hidden) add(b.hidden ? "hidden" : "shown");
  return out;
}

void compareApps(const AppSpec& was, const AppSpec& is, std::vector<std::string>& lines) {
  std::vector<Flat> before = flatApp(was), after = flatApp(is);
  // Paths are compared below the application: its key may differ between two scenes.
  auto relative = [](const Flat& f, const AppSpec& app) { return f.path.substr(app.key.size()); };
  std::map<std::string, int> byPath;
  for (size_t i = 0; i < before.size(); ++i) byPath[relative(before[i], was)] = static_cast<int>(i);
  std::vector<int> pairOf(after.size(), -1);
  for (size_t i = 0; i < after.size(); ++i) {
    const Flat& n = after[i];
    int old = -1;
    if (auto it = byPath.find(relative(n, is)); it != byPath.end() && !before[it->second].paired)
      old = it->second;
    // Else the first node left under the same parent with the same role: a node whose key (or
    // label) changed.
    const int oldParent = n.parent < 0 ? -1 : pairOf[n.parent];
    if (old < 0 && (n.parent < 0 || oldParent >= 0))
      for (size_t j = 0; j < before.size() && old < 0; ++j)
        if (!before[j].paired && before[j].parent == oldParent && before[j].role == n.role &&
            before[j].path.rfind(was.key + "/menus", 0) == n.path.rfind(is.key + "/menus", 0))
          old = static_cast<int>(j);
    if (old < 0) {
      lines.push_back("+ " + described(n));
      continue;
    }
    before[old].paired = true;
    pairOf[i] = old;
    std::string changed = changes(before[old], n);
    const bool samePath = relative(before[old], was) == relative(n, is);
    if (changed.empty() && samePath) continue;
    std::string where = samePath ? n.path : before[old].path + " -> " + n.path;
    lines.push_back("~ " + where + (changed.empty() ? "" : ": " + changed));
  }
  for (const Flat& f : before)
    if (!f.paired) lines.push_back("- " + described(f));
}

}  // namespace

std::vector<std::string> sceneDifferences(const Scene& before, const Scene& after) {
  std::vector<std::string> lines;
  std::vector<bool> seen(before.apps.size(), false);
  for (const AppSpec& is : after.apps) {
    const AppSpec* was = nullptr;
    for (size_t i = 0; i < before.apps.size() && !was; ++i)
      if (!seen[i] && before.apps[i].bundleId == is.bundleId) {
        seen[i] = true;
        was = &before.apps[i];
      }
    if (!was) {
      lines.push_back("+ " + is.key + " (" + is.bundleId + ")");
      continue;
    }
    compareApps(*was, is, lines);
  }
  for (size_t i = 0; i < before.apps.size(); ++i)
    if (!seen[i]) lines.push_back("- " + before.apps[i].key + " (" + before.apps[i].bundleId + ")");
  return lines;
}

int runDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) {
    err << "usage: simdesk diff OLD.json NEW.json\n";
    return 2;
  }
  SceneResult before = readSceneFile(args[1]), after = readSceneFile(args[2]);
  for (const auto* r : {&before, &after})
    if (!r->ok()) {
      err << "simdesk: " << (r == &before ? args[1] : args[2]) << ": " << r->error << "\n";
      return 2;
    }
  std::vector<std::string> lines = sceneDifferences(*before.scene, *after.scene);
  for (const auto& line : lines) out << line << "\n";
  return lines.empty() ? 0 : 1;
}

}  // namespace simdesk::server
