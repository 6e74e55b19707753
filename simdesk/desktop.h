// The simulated desktop: applications with element trees, focus, input, pasteboard and a clock,
// with reactions and faults on demand. Tools reach it only through platform::Platform, either
// in-process (platformFor) or through the socket server. One mutex guards the whole desktop, so
// any thread may call any method; reactions and hooks run on the thread that set them off.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "simdesk/log.h"
#include "simdesk/scene.h"
#include "simdesk/screen.h"

namespace simdesk {

struct State;

// A node named by its scene key (the live node created last with that key) or by its id.
struct Target {
  std::string key;
  NodeId id = 0;
  Target(const char* k) : key(k) {}
  Target(std::string k) : key(std::move(k)) {}
  Target(NodeId i) : id(i) {}
};

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // --- Scenes. Each load adds to the desktop; it writes X.app/Contents/Info.plist under
  // bundleRoot for every app whose bundle path is relative. Answers the error, or none.
  std::optional<std::string> load(const Scene& scene, const std::string& bundleRoot);
  std::optional<std::string> loadJson(const std::string& jsonText, const std::string& bundleRoot);
  std::optional<std::string> loadFile(const std::string& path, const std::string& bundleRoot);
  // Empties the desktop: no apps, bundles, templates, pasteboard items, pending effects or log;
  // the clock, latency, hooks and the tools' platforms stay (load a scene again after it).
  void reset();
  // Hooks named by scenes ({"hook": name}); register them before loading the scene.
  void registerHook(const std::string& name, Hook hook);

  // --- The platform a tool sees. The reference lives as long as the desktop; its elements
  // carry it as owner. Messaging time-outs and the trust flag are per tool.
  platform::Platform& platformFor(const std::string& tool);
  void setTrusted(const std::string& tool, bool trusted);  // default trusted

  // --- Clock. Virtual (default): time moves only by advance and waits. Real: the clock follows
  // the monotonic clock; call pump() now and then to fire what has come due.
  void setClockMode(ClockMode mode);
  ClockMode clockMode() const;
  double now() const;
  void advance(double seconds);  // fires due effects and runAfter work in time order
  void pump();                   // fires everything due at now()
  // Work on the model (as a delayed effect does) when the clock passes now+seconds, on the
  // thread that moves it there, with the desktop lock held.
  void after(double seconds, std::function<void()> work);
  // While it lives, the thread that made it is one of the desktop's workers: it counts as busy
  // whenever it does not wait, however long it takes between its requests, so that waits of
  // several workers overlap exactly whatever the machine's load. Any other thread counts as
  // busy for a short real-time while after each request (it may have ended or block elsewhere).
  class Worker {
   public:
    explicit Worker(Desktop& desk);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

   private:
    Desktop& desk_;
  };

  // --- Looking at the model (not logged).
  std::optional<NodeId> find(const Target& t) const;  // live node (shown or hidden)
  bool shown(const Target& t) const;                  // live and every ancestor shown
  std::optional<platform::Value> attribute(const Target& t, const std::string& name) const;
  std::optional<platform::Pid> pidOf(const std::string& appKey) const;
  // The handle a tool on platform `p` would get for the node (invalid when it is not live).
  platform::Element handle(platform::Platform& p, const Target& t) const;
  std::optional<platform::Pid> frontmost() const;
  std::optional<NodeId> focused(platform::Pid pid) const;  // the app's focused element
  std::optional<NodeId> focusedWindow(platform::Pid pid) const;
  bool running(platform::Pid pid) const;
  std::vector<std::string> launchArguments(platform::Pid pid) const;  // after "--args"
  platform::Point pointer() const;
  int64_t changeCount() const;
  std::vector<platform::PasteboardItem> pasteboard() const;
  Log log() const;  // a copy, safe to keep
  // Watching a run (its trace): the watcher is told of every log entry as it is recorded, with
  // the screen as the tool found it when the entry is a tool's act (an action, a value write, a
  // key or mouse event, a pasteboard write or clear) and none otherwise. It runs on the thread
  // that recorded the entry, with the desktop lock held. An empty watcher ends watching.
  using Watcher = std::function<void(const LogEntry& entry, const Screen* before)>;
  void watch(Watcher watcher);
  void clearLog();
  // The end of a tool's run as its caller saw it (exit status and what it printed), logged under
  // the tool's name as op "outcome" (name: the message, code: the status), so that a trace shows
  // a failure where it happened.
  void recordOutcome(const std::string& tool, int status, const std::string& message);
  // One line per element, indented by depth: role, subrole, title, value, identifier, DOM id,
  // classes, frame, flags. Deterministic (no ids, no times). Hidden nodes are left out.
  std::string dump() const;
  std::string dump(platform::Pid pid) const;
  // What a person sees: shown windows and menus back to front, focus, pointer (picture.h draws
  // it). Hidden elements, minimized windows and hidden apps are not on it.
  Screen screen() const;
  Screen screen(platform::Pid pid) const;

  // --- Changing the model (as reactions do; also for hooks and tests). False / error when the
  // target is not live.
  bool set(const Target& t, const std::string& name, platform::Value value);
  bool show(const Target& t);
  bool hide(const Target& t);
  bool remove(const Target& t);  // the node vanishes: its handles answer -25202
  std::optional<std::string> replace(const Target& t, const std::vector<NodeSpec>& nodes);
  std::optional<std::string> fill(const Target& t, const std::vector<NodeSpec>& nodes);
  std::optional<NodeId> append(const Target& parent, const NodeSpec& node);
  bool focus(const Target& t);
  std::optional<NodeId> openWindow(platform::Pid pid, const NodeSpec& window);
  // A menu that is a child of the application and not one of its windows (a context menu).
  std::optional<NodeId> openMenu(platform::Pid pid, const NodeSpec& menu);
  bool closeWindow(const Target& t);
  // Fires the reactions with Trigger::Signal and this name, of the app and its nodes.
  void signal(platform::Pid pid, const std::string& name,
              std::map<std::string, std::string> args = {});

  // --- Snapshots: the desktop as it stands, to come back to. A snapshot holds a copy of the
  // model (apps, element trees, focus, the pointer, templates, fault rules), the clock's
  // time and due work, the pasteboard, the log, the latency, the trust settings, each tool's
  // messaging time-outs and the state kept by `keep`. `restore` brings this desktop back to it,
  // as often as wanted: a test sets a flow step up once and runs each variant of the step from
  // the same desktop,
  //   Desktop::Snapshot set = desk.snapshot();
  //   for (...) { desk.restore(set); run(desk.platformFor(tool), ...); }
  // Take and restore while no tool is running. A snapshot restores only the desktop it was taken
  // of (its due work and reactions refer to that desktop): another answers false. What stays
  // as it is, as over `reset`: the watcher, the registered hooks, the tools' platforms
  // themselves (the references stay good; a tool first seen after the snapshot gets its default
  // time-outs back), bundles on disk. Ids and pids go back too, so that a run from a snapshot is
  // the run from the desktop as it stood: a handle of a node that lived at the snapshot answers
  // again, and handles made after it must not be kept over a restore.
  class Snapshot {
   public:
    Snapshot() = default;  // empty: restores nothing

   private:
    friend class Desktop;
    std::shared_ptr<const struct SavedDesktop> saved_;
  };
  Snapshot snapshot() const;
  bool restore(const Snapshot& snapshot);
  // State that a scene's C++ reactions and due work share (an open panel's): held by the
  // desktop from now on, so that a snapshot saves its value and a restore puts it back. T is a
  // copyable value.
  template <class T>
  std::shared_ptr<T> keep(T value) {
    auto object = std::make_shared<T>(std::move(value));
    keepState(KeptState{object, [object] { return std::any(*object); },
                        [object](const std::any& v) { *object = std::any_cast<const T&>(v); }});
    return object;
  }
  struct KeptState {
    std::shared_ptr<void> object;
    std::function<std::any()> save;
    std::function<void(const std::any&)> put;
  };
  void keepState(KeptState state);

  // --- Faults and the user's own actions.
  void setLatency(const Latency& latency);  // what each request costs its caller from now on
  Latency latency() const;
  void refusePasteboardWrites(bool refuse);  // writePasteboard then answers false, writes nothing
  void setUnresponsive(platform::Pid pid, bool unresponsive);
  bool fail(const Target& t, Fault fault);  // later matching requests answer fault.code
  void clearFaults(const Target& t);
  void userActivate(platform::Pid pid);  // the user switches applications
  // The user switches to `pid` just before `tool`'s `query`-th frontmost-application request
  // from now (1: the next one), so a test can place the switch at any one front check.
  void userActivateAtFrontQuery(const std::string& tool, int64_t query, platform::Pid pid);
  void userCopy(const std::string& text);  // the user copies text (+1 change count)
  void userSetPasteboard(const std::vector<platform::PasteboardItem>& items);
  void userMovePointer(platform::Point at);  // fires hover reactions
  void userType(const std::string& text);    // into the frontmost app's focused element
  // While set, openWithArguments cannot start its starter and answers this description.
  void failOpen(std::optional<std::string> description);
  bool quit(platform::Pid pid);  // terminated; its elements answer -25202
  std::optional<platform::Pid> restart(platform::Pid pid);  // new pid, fresh tree
  std::optional<platform::Pid> start(const std::string& appKey);

 private:
  std::unique_ptr<State> s_;
};

}  // namespace simdesk
