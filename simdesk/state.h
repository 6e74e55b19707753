// The desktop's model and its operations (internal to simdesk). Every operation expects the
// caller to hold `mutex`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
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
  AppSpec spec;
  std::string bundlePath;  // absolute
  // The app-level reactions, shared so that effects may load more scenes while they run.
  std::shared_ptr<const std::vector<Reaction>> reactions;
};

struct App {
  Pid pid = 0;
  size_t installed = 0;  // index into State::installed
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

class ToolPlatform;

// The desktop lock. It counts how deep the calling thread holds it: a wait may let the desktop
// go only when the thread holds it once (not from inside a reaction or hook).
class Guard {
 public:
  explicit Guard(std::recursive_mutex& m);
  ~Guard();
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  static int depth();

 private:
  std::recursive_mutex& m_;
};

struct State {
  explicit State(Desktop& d);
  ~State();

  Desktop& desk;
  mutable std::recursive_mutex mutex;

  // Model.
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

  // Input and pasteboard.
  Point pointer;
  NodeId mouseDown = 0;
  std::vector<NodeId> hoverChain;
  std::vector<platform::PasteboardItem> pasteboard;
  int64_t changeCount = 1;
  std::map<Pid, Pid> yielded;  // from -> to
  std::optional<std::string> openFailure;
  bool pasteboardRefusesWrites = false;
  // The user switches to `pid` just before `tool` asks for the frontmost application for the
  // `queriesLeft`-th time.
  struct SwitchAtFrontQuery {
    std::string tool;
    int64_t queriesLeft = 0;
    Pid pid = 0;
  };
  std::optional<SwitchAtFrontQuery> switchAtFrontQuery;
  Latency latency;
  // Buttons whose AXEnabled follows an editor's content: button -> (editor key, on paste too).
  std::unordered_map<NodeId, std::pair<std::string, bool>> enabledBy;

  // Tools.
  std::map<std::string, std::unique_ptr<ToolPlatform>> tools;
  std::set<std::string> untrusted;

  // Clock.
  ClockMode mode = ClockMode::Virtual;
  double virtualNow = 0;
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  double realOffset = 0;
  struct Due {
    double at;
    uint64_t seq;
    std::function<void()> work;
    bool offThread = false;  // a tool's runAfter work: it runs on the runner thread
  };
  std::vector<Due> queue;
  uint64_t seq = 0;
  // Threads that use the desktop through a tool's platform: whether each is waiting (until
  // when) and when it was last seen, so that concurrent waits share the one virtual clock.
  struct Participant {
    std::chrono::steady_clock::time_point seen;
    bool waiting = false;
    double deadline = 0;
  };
  std::map<std::thread::id, Participant> participants;
  // The runner thread of runAfter work, with its queue; guarded by `signalMutex`, on which
  // waiting threads also sleep while the desktop is let go.
  std::mutex signalMutex;
  std::condition_variable signal;
  std::deque<std::function<void()>> runnable;
  std::thread runner;
  std::thread::id runnerId;
  bool runnerRunning = false;
  bool stopping = false;

  Log log;
  Desktop::Watcher watcher;
  std::optional<Screen> actScreen;  // taken by aboutToAct for the act logged next
  int reactionDepth = 0;            // reactions set off by reactions, on the current stack

  // --- clock (clock.cpp)
  double now() const;
  void schedule(double at, std::function<void()> work, bool offThread = false);
  // Fires due work in time order up to `until`, where the clock then stands. Work that runs off
  // the thread goes to the runner; when this thread may let the desktop go, it waits for the
  // runner to be done with it, and with `stepwise` returns after it (the caller takes stock).
  void runDue(double until, bool stepwise = false);
  // The calling thread's time passes by `seconds` (a wait, a time-out, a request's latency).
  // Virtual clock: concurrent waits of several threads move the clock to each deadline in turn,
  // so two waits of 8 s that begin together both end at 8 s.
  void passTime(double seconds);
  void post(std::function<void()> work);  // to the runner thread, to run as soon as it can
  void touch();                           // the calling thread uses the desktop now
  void stopRunner();

  // --- lookup
  Node* node(NodeId id);
  const Node* node(NodeId id) const;
  App* app(Pid pid);
  const App* app(Pid pid) const;
  App* running(Pid pid);
  NodeId findKey(const std::string& key) const;
  NodeId resolve(const Target& t) const;
  std::optional<Pid> pidOfKey(const std::string& appKey) const;
  const AppSpec& specOf(const App& a) const { return installed[a.installed].spec; }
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
  std::string path(const Node& n) const;
  std::string appKey(Pid pid) const;

  // --- building
  std::optional<std::string> loadScene(const Scene& scene, const std::string& bundleRoot);
  Pid spawn(size_t installedIndex, std::optional<Pid> pid);
  NodeId build(const NodeSpec& spec, Pid pid, NodeId parent,
               std::vector<std::pair<NodeId, const Attr*>>& refs, NodeId* focusOut);
  void resolveRefs(const std::vector<std::pair<NodeId, const Attr*>>& refs);
  std::optional<std::string> instantiate(const std::string& templ, Pid pid, NodeId parent,
                                         std::vector<NodeId>& out);
  std::vector<NodeId> buildAll(const std::vector<NodeSpec>& specs, Pid pid, NodeId parent);
  void destroy(NodeId id);  // node and subtree leave the model
  void detach(Node& n);     // from its parent's children or its app's windows

  // --- model changes
  void setFront(Pid pid);
  void raiseWindow(App& a, NodeId window);
  bool focusNode(NodeId id, const std::string& tool);
  void quitApp(Pid pid);
  std::optional<Pid> restartApp(Pid pid);
  bool closeWindow(NodeId id);
  std::optional<NodeId> openWindow(Pid pid, const NodeSpec& spec);
  std::optional<NodeId> openAppMenu(Pid pid, const NodeSpec& spec);
  void typeInto(Pid pid, const std::string& text, const std::string& tool, bool pasted = false);
  // After a text element's value changed: its valueWrite reactions, and the buttons enabled by it.
  void valueChanged(NodeId text, const std::string& tool, bool pasted = false);
  void updateEnabled(NodeId button);
  void refreshEnabled();  // every button enabled by an editor
  // Built-in behaviour of a press on a node (check boxes toggle; menu items close their menu).
  void pressed(NodeId id);
  void closeMenu(NodeId menu);
  bool menuKey(Pid pid, NodeId menu, uint16_t code, const std::string& tool);

  // --- reactions
  void fire(Pid pid, NodeId bound, const Reaction& r, const std::string& tool,
            const std::map<std::string, std::string>& args = {});
  bool fireTrigger(Pid pid, NodeId bound, Trigger t, const std::string& name,
                   const std::string& tool);  // reactions of one node (0: the app)
  void apply(Pid pid, NodeId bound, Trigger on, const Effect& e, const std::string& tool,
             const std::map<std::string, std::string>& args);
  bool whileHolds(const Reaction& r) const;

  // --- input
  void key(const platform::KeyEvent& e, std::optional<Pid> pid, const std::string& tool);
  void mouse(const platform::MouseEvent& e, const std::string& tool);
  // Hit testing; `throughGate` for input, which reaches web content the gate hides.
  NodeId hitApp(const App& a, Point at, bool throughGate) const;
  NodeId hitNode(const Node& n, Point at, bool gatedApp) const;
  std::optional<std::pair<Pid, NodeId>> hit(std::optional<Pid> only, Point at,
                                            bool throughGate = false) const;

  // --- observation
  void record(const std::string& tool, const std::string& op, Pid pid, NodeId node,
              const std::string& name, int32_t code, Value value = {},
              std::vector<platform::PasteboardItem> items = {});
  // A tool is about to change the model on a request that is logged after it (a value
  // write): the watcher's picture of the act is taken now.
  void aboutToAct();
  std::string dump(std::optional<Pid> only) const;
  Screen screen(std::optional<Pid> only) const;  // screen.cpp
};

// Text roles that take typing and pasting.
bool isTextRole(const std::string& role);
Value withOwner(const Value& v, platform::Platform* owner);

}  // namespace simdesk
