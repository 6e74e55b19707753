// The desktop's model (internal to simdesk): applications with their element trees, focus, the
// pointer, and the scene records apps restart from. Plain data with the queries and the changes
// that touch nothing but the model; changes that set reactions off live on the desktop's State.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "simdesk/desktop.h"
#include "simdesk/screen.h"

namespace simdesk {

using platform::AXError;
using platform::Element;
using platform::Pid;
using platform::Point;
using platform::Value;

struct Node {
  NodeId id = 0;
  NodeId parent = 0;  // 0: a window (its parent is the application element)
  Pid pid = 0;
  bool hidden = false;
  bool appMenu = false;   // a child of the application that is not a window (a context menu)
  bool electron = false;  // its AXValue reads as an Electron editor renders it
  std::string key;
  std::string role;
  std::vector<std::pair<std::string, Value>> attrs;  // element values carry no owner
  std::vector<NodeId> children;
  std::vector<std::string> actions;
  std::shared_ptr<const std::vector<Reaction>> reactions;
  std::vector<Fault> faults;

  const Value* attr(const std::string& name) const;
  void setAttr(const std::string& name, Value v);
};

// An application bundle that can be started (every scene app is one).
struct Installed {
  std::shared_ptr<const AppSpec> spec;  // never changed once loaded: snapshots share it
  std::string bundlePath;               // absolute
  // The app-level reactions, shared so that effects may load more scenes while they run.
  std::shared_ptr<const std::vector<Reaction>> reactions;
};

struct App {
  Pid pid = 0;
  size_t installed = 0;  // index into Model::installed
  bool terminated = false;
  bool hidden = false;
  bool manualAccessibility = false;
  bool unresponsive = false;
  std::vector<NodeId> windows;  // open windows, front first
  std::vector<NodeId> menus;    // open menus that are children of the application, front first
  NodeId focus = 0;
  NodeId main = 0;  // the main window when it is not the focused one (0: the focused one)
  std::vector<std::string> launchArgs;
  std::vector<Fault> faults;  // on the application element
};

struct Model {
  std::unordered_map<NodeId, Node> nodes;
  std::unordered_map<std::string, std::vector<NodeId>> byKey;
  std::vector<Installed> installed;
  std::map<Pid, App> apps;
  std::vector<Pid> stacking;  // running apps, front first
  std::optional<Pid> front;
  std::map<std::string, std::vector<NodeSpec>> templates;
  std::map<std::string, Hook> hooks;
  NodeId nextId = 1;
  Pid nextPid = 401;
  // Each node's `path` once made: every request logs one. A node's path changes only with a
  // role on it (the cache is dropped then); a copy starts empty, since a restored snapshot gives
  // the ids made after it out again.
  struct PathCache {
    PathCache() = default;
    PathCache(const PathCache&) {}
    PathCache& operator=(const PathCache&) {
      byNode.clear();
      return *this;
    }
    std::unordered_map<NodeId, std::string> byNode;
  };
  mutable PathCache paths;

  Point pointer;
  NodeId mouseDown = 0;
  std::vector<NodeId> hoverChain;
  std::map<Pid, Pid> yielded;  // from -> to
  std::optional<std::string> openFailure;
  // The user switches to `pid` just before `tool` asks for the frontmost application for the
  // `queriesLeft`-th time.
  struct SwitchAtFrontQuery {
    std::string tool;
    int64_t queriesLeft = 0;
    Pid pid = 0;
  };
  std::optional<SwitchAtFrontQuery> switchAtFrontQuery;
  // Buttons whose AXEnabled follows an editor's content: button -> (editor key, on paste too).
  std::unordered_map<NodeId, std::pair<std::string, bool>> enabledBy;

  // Everything of the scenes goes; hooks and the id and pid counters stay.
  void clear();

  // --- lookup (model.cpp)
  Node* node(NodeId id);
  const Node* node(NodeId id) const;
  App* app(Pid pid);
  const App* app(Pid pid) const;
  App* running(Pid pid);
  NodeId findKey(const std::string& key) const;
  NodeId resolve(const Target& t) const;
  std::optional<Pid> pidOfKey(const std::string& appKey) const;
  const AppSpec& specOf(const App& a) const { return *installed[a.installed].spec; }
  bool gated(const App& a) const;      // web content hidden by the chromium gate
  bool exposed(const Node& n) const;   // reachable by a tool now
  bool onScreen(const Node& n) const;  // shown to the user (the gate hides nothing)
  NodeId windowOf(const Node& n) const;
  NodeId focusedWindow(const App& a) const;  // front window that is not minimized
  NodeId mainWindow(const App& a) const;
  bool isWindow(const Node& n) const { return n.parent == 0 && !n.appMenu; }
  NodeId openMenu(const App& a) const;  // the menu that takes the keys now, if one is open
  std::optional<Pid> hostOf(const std::string& tool) const;
  std::vector<NodeId> shownChildren(const Node& n) const;
  const std::string& path(const Node& n) const;  // app key / role[key] / ...
  std::string appKey(Pid pid) const;
  bool whileHolds(const Reaction& r) const;

  // --- building (build.cpp)
  // The scene's apps, bundles and templates; the apps that run are started. Answers the error.
  std::optional<std::string> load(const Scene& scene, const std::string& bundleRoot);
  Pid spawn(size_t installedIndex, std::optional<Pid> pid);
  NodeId build(const NodeSpec& spec, Pid pid, NodeId parent,
               std::vector<std::pair<NodeId, const Attr*>>& refs, NodeId* focusOut);
  void resolveRefs(const std::vector<std::pair<NodeId, const Attr*>>& refs);
  std::vector<NodeId> buildAll(const std::vector<NodeSpec>& specs, Pid pid, NodeId parent);
  void destroy(NodeId id);  // node and subtree leave the model
  void detach(Node& n);     // from its parent's children or its app's windows

  // --- changes that set no reactions off (changes.cpp)
  void setFront(Pid pid);
  void raiseWindow(App& a, NodeId window);
  void quitApp(Pid pid);
  std::optional<Pid> restartApp(Pid pid);
  bool closeWindow(NodeId id);
  std::optional<NodeId> openWindow(Pid pid, const NodeSpec& spec);
  std::optional<NodeId> openAppMenu(Pid pid, const NodeSpec& spec);
  void updateEnabled(NodeId button);
  void refreshEnabled();  // every button enabled by an editor
  // Built-in behaviour of a press on a node (check boxes toggle; menu items close their menu).
  void pressed(NodeId id);
  void closeMenu(NodeId menu);  // hides it, as any element is hidden
  // The structure of an element tree: false / error when the node is not live. A node hidden
  // takes the app's focus off itself and all inside it; shown again, it has none.
  bool setHidden(NodeId id, bool hidden);
  bool remove(NodeId id);  // the node vanishes: its handles answer -25202
  std::optional<std::string> replace(NodeId id, const std::vector<NodeSpec>& specs);
  std::optional<std::string> fill(NodeId id, const std::vector<NodeSpec>& specs);
  std::vector<NodeId> append(NodeId parent, const std::vector<NodeSpec>& specs);
  // What keys choose among in a menu or list: its shown children that are enabled, and in a
  // menu only its items (a person's arrow keys pass separators and disabled items by).
  std::vector<NodeId> choices(const Node& container) const;
  // The selected one of `choices` (the last marked AXSelected), or -1.
  int selectedChoice(const std::vector<NodeId>& choices) const;

  // --- hit testing (hit_test.cpp); `throughGate` for input, which reaches web content the
  // gate hides.
  NodeId hitApp(const App& a, Point at, bool throughGate) const;
  NodeId hitNode(const Node& n, Point at, bool gatedApp) const;
  std::optional<std::pair<Pid, NodeId>> hit(std::optional<Pid> only, Point at,
                                            bool throughGate = false) const;

  // --- dump.cpp
  std::string dump(std::optional<Pid> only) const;
  // --- screen.cpp
  Screen screen(std::optional<Pid> only) const;
};

// Text roles that take typing and pasting.
bool isTextRole(const std::string& role);
Value withOwner(const Value& v, platform::Platform* owner);

}  // namespace simdesk
