// A scene: the applications, installed bundles, windows, element trees, templates and reactions
// a desktop starts from. Scenes come from JSON files (parseScene) or are built in C++ with the
// small builder below; both give the same records.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/platform.h"
#include "simdesk/requirement.h"

namespace simdesk {

class Desktop;
using NodeId = uint64_t;  // desktop-wide, never reused; 0 names an application element

// What sets a reaction off.
enum class Trigger {
  Press,            // AXPress performed
  ShowMenu,         // AXShowMenu
  Cancel,           // AXCancel
  Raise,            // AXRaise
  ScrollToVisible,  // AXScrollToVisible
  Action,           // any other action, by `name`
  Click,            // left down + up on the element (hit test)
  Hover,            // the pointer entered the element's frame
  Leave,            // the pointer left the element's frame
  Focus,            // the element became the focused element
  ValueWrite,       // AXValue written, typed into or pasted into
  Key,              // key down with `keyCode` and `flags` at the focused element or the app
  Signal,           // Desktop::signal with `name` (for desktop-side components)
};

// Where a hook or callback runs from.
struct Context {
  Desktop& desk;
  platform::Pid pid = 0;  // application the reaction belongs to
  NodeId node = 0;        // element the reaction is bound to (0: the application)
  Trigger trigger = Trigger::Press;
  std::string tool;  // the tool whose request or event set it off ("" for the desktop)
  std::map<std::string, std::string> args;  // effect arguments (scene) and signal arguments
};
using Hook = std::function<void(Context&)>;

struct NodeSpec;

// One change to the model. `target` is a node key ("self": the node the reaction is bound to),
// or an application key for the application effects.
struct Effect {
  enum class Kind {
    Show,
    Hide,
    Remove,       // target node
    Replace,      // target node replaced by the template's nodes
    Fill,         // target's children replaced by the template's nodes
    Append,       // template's nodes added after target's children
    Set,          // attributes of target
    Focus,        // target becomes the focused element of its application
    OpenWindow,   // template (a window) opened frontmost in application `target`
    CloseWindow,  // target window closed (removed)
    Front,        // application `target` becomes frontmost
    Quit,
    Start,
    Restart,       // application `target`
    Unresponsive,  // application `target` stops (flag true) or resumes answering
    OpenMenu,      // template (a menu) opened as a child of application `target`, not a window
    SelectNext,
    SelectPrevious,  // move the selection among the visible children of target
    PickSelected,    // press the selected child of target
    Hook,            // registered hook `name`, or `callback`
  };
  Kind kind = Kind::Set;
  std::string target;
  std::string templateName;
  std::vector<std::pair<std::string, platform::Value>> attrs;  // Set
  bool flag = true;                                            // Unresponsive
  std::string name;                                            // Hook
  std::map<std::string, std::string> args;                     // Hook
  Hook callback;                                               // Hook in C++
  double delay = 0;  // seconds of desktop time after the trigger

  Effect& after(double seconds) {
    delay = seconds;
    return *this;
  }
};

struct Reaction {
  Trigger on = Trigger::Press;
  std::string name;  // Action / Signal name
  uint16_t keyCode = 0;
  uint64_t flags = 0;
  std::string whileShown;  // only while this node key is shown (app-level reactions)
  std::vector<Effect> effects;
};

// A request answered with an error instead of its normal answer.
struct Fault {
  enum class Op { Read, Write, Action };
  Op op = Op::Read;
  std::string name;  // attribute or action; "" for every one
  platform::AXError code = platform::kAXErrorFailure;
  // The request takes effect all the same and its answer comes too late: the caller's messaging
  // time-out passes, then `code` is answered (an app that acted but did not reply in time).
  bool acts = false;
};

// The operation a fault is on, by the word scenes and commands write for it: "read", "write" or
// "action"; none for any other word.
std::optional<Fault::Op> faultOpNamed(std::string_view word);

// An attribute of a scene node; element-valued attributes name nodes by key.
struct Attr {
  enum class Ref { None, One, Many };
  std::string name;
  platform::Value value;  // monostate: the attribute exists with no value
  Ref ref = Ref::None;
  std::vector<std::string> keys;
};

struct NodeSpec {
  std::string key;
  std::string role;
  bool hidden = false;
  std::vector<Attr> attrs;
  std::optional<std::vector<std::string>> actions;  // none: the role's usual actions
  std::vector<NodeSpec> children;
  std::vector<Reaction> reactions;
  std::vector<Fault> faults;
  bool focused = false;  // the application's focused element at start
  bool main = false;     // a window: the application's main window at start (AXMainWindow)
  // A text element rendered as Electron editors render it: an empty paragraph reads as U+200B,
  // a trailing space as U+00A0 (the stored value stays plain).
  bool electron = false;
  // AXEnabled follows the content of the text element with this key: true once it holds
  // something other than blanks. `enabledOnPaste` false: a paste does not update it (only typing,
  // deleting and value writes do), as some clients only look at key strokes.
  std::string enabledBy;
  bool enabledOnPaste = true;

  // Builder.
  NodeSpec& set(std::string name, platform::Value v);
  NodeSpec& title(std::string s) { return set("AXTitle", std::move(s)); }
  NodeSpec& desc(std::string s) { return set("AXDescription", std::move(s)); }
  NodeSpec& value(platform::Value v) { return set("AXValue", std::move(v)); }
  NodeSpec& subrole(std::string s) { return set("AXSubrole", std::move(s)); }
  NodeSpec& placeholder(std::string s) { return set("AXPlaceholderValue", std::move(s)); }
  NodeSpec& help(std::string s) { return set("AXHelp", std::move(s)); }
  NodeSpec& ident(std::string s) { return set("AXIdentifier", std::move(s)); }
  NodeSpec& domId(std::string s) { return set("AXDOMIdentifier", std::move(s)); }
  NodeSpec& classes(std::vector<std::string> names);
  NodeSpec& url(std::string s) { return set("AXURL", platform::Url{std::move(s)}); }
  NodeSpec& enabled(bool b) { return set("AXEnabled", b); }
  NodeSpec& frame(double x, double y, double w, double h);
  NodeSpec& refs(std::string name, std::vector<std::string> keys);  // list of elements
  NodeSpec& hide() {
    hidden = true;
    return *this;
  }
  NodeSpec& focus() {
    focused = true;
    return *this;
  }
  NodeSpec& mainWindow() {
    main = true;
    return *this;
  }
  NodeSpec& child(NodeSpec c) {
    children.push_back(std::move(c));
    return *this;
  }
  NodeSpec& kids(std::vector<NodeSpec> cs);
  NodeSpec& on(Trigger t, std::vector<Effect> effects);
  NodeSpec& onKey(uint16_t code, uint64_t flags, std::vector<Effect> effects);
  NodeSpec& fail(Fault::Op op, std::string name,
                 platform::AXError code = platform::kAXErrorFailure);
};

// Builder entry points: node("AXButton", "send").title("Send").frame(10, 10, 80, 24).
NodeSpec node(std::string role, std::string key = {});
NodeSpec window(std::string title, std::string key = {});  // AXWindow, AXStandardWindow

Effect show(std::string key);
Effect hide(std::string key);
Effect vanish(std::string key);  // the node is removed
Effect replace(std::string key, std::string templ);
Effect fill(std::string key, std::string templ);
Effect append(std::string key, std::string templ);
Effect setAttr(std::string key, std::string name, platform::Value v);
Effect focus(std::string key);
Effect openWindow(std::string app, std::string templ);
Effect openMenu(std::string app, std::string templ);
Effect closeWindow(std::string key);
Effect front(std::string app);
Effect quit(std::string app);
Effect start(std::string app);
Effect restart(std::string app);
Effect unresponsive(std::string app, bool on = true);
Effect selectNext(std::string key);
Effect selectPrevious(std::string key);
Effect pickSelected(std::string key);
Effect hook(std::string name, std::map<std::string, std::string> args = {});
Effect call(Hook callback);

struct AppSpec {
  std::string key;  // scene-local name ("trae")
  std::string bundleId;
  std::string bundle;                // relative to the bundle root, or absolute
  std::optional<platform::Pid> pid;  // none: assigned
  bool running = true;               // false: installed only (openWithArguments starts it)
  bool hidden = false;
  bool chromium = false;  // web areas empty until AXManualAccessibility is true
  bool unresponsive = false;
  bool refusesActivation = false;
  double activationDelay = 0;           // seconds before an activation request takes effect
  double launchDelay = 0;               // seconds openWithArguments takes to start it
  std::vector<std::string> signatures;  // requirement texts it satisfies as they are
  std::optional<Signing> signing;       // its code signature, checked against requirements
  std::vector<NodeSpec> windows;        // z-order, front first
  std::vector<NodeSpec> menus;          // children of the application that are not windows
  std::vector<std::string> tools;       // tools that run inside this app (its process hosts them)
  std::vector<Reaction> reactions;      // app-level (keys, signals, ...)
  std::vector<std::pair<std::string, platform::Value>> attrs;  // extra app element attributes

  AppSpec& win(NodeSpec w) {
    windows.push_back(std::move(w));
    return *this;
  }
  AppSpec& menu(NodeSpec m) {
    menus.push_back(std::move(m));
    return *this;
  }
  AppSpec& hosts(std::string tool) {
    tools.push_back(std::move(tool));
    return *this;
  }
  AppSpec& chrome() {
    chromium = true;
    return *this;
  }
  AppSpec& installedOnly() {
    running = false;
    return *this;
  }
  AppSpec& on(Reaction r) {
    reactions.push_back(std::move(r));
    return *this;
  }
  AppSpec& onKey(uint16_t code, uint64_t flags, std::vector<Effect> effects,
                 std::string whileShown = {});
  AppSpec& signature(std::string s) {
    signatures.push_back(std::move(s));
    return *this;
  }
  AppSpec& signedAs(Signing s) {
    signing = std::move(s);
    return *this;
  }
};

AppSpec app(std::string key, std::string bundleId, std::string bundle);

enum class ClockMode { Virtual, Real };

// Virtual seconds each request costs its caller (the client's answer time).
struct Latency {
  double accessibility = 0;  // every element request (reads, writes, actions, hit tests)
  double input = 0;          // every posted key or mouse event
  double pasteboard = 0;     // every pasteboard request
  friend bool operator==(const Latency&, const Latency&) = default;
};

struct Scene {
  std::vector<AppSpec> apps;  // in stacking order, front first
  std::map<std::string, std::vector<NodeSpec>> templates;
  std::string front;  // app key; default: the first running app
  std::vector<platform::PasteboardItem> pasteboard;
  int64_t changeCount = 1;
  platform::Point pointer;
  ClockMode clock = ClockMode::Virtual;
  std::vector<std::string> untrustedTools;
  std::optional<Latency> latency;
  bool pasteboardRefusesWrites = false;

  Scene& add(AppSpec a) {
    apps.push_back(std::move(a));
    return *this;
  }
  Scene& templ(std::string name, std::vector<NodeSpec> nodes) {
    templates[std::move(name)] = std::move(nodes);
    return *this;
  }
};

// A parsed scene or the reason it is not one ("scene: apps[0].windows[1]: unknown attribute
// kind \"colour\"").
struct SceneResult {
  std::optional<Scene> scene;
  std::string error;
  bool ok() const { return scene.has_value(); }
};
SceneResult parseScene(const std::string& jsonText);
SceneResult readSceneFile(const std::string& path);
// One attribute value written as in a scene ("\"text\"", "true", "{\"point\": [1, 2]}"); none,
// with the reason in `error`, when it is not one (element references are not values here).
std::optional<platform::Value> parseValue(const std::string& jsonText, std::string& error);

}  // namespace simdesk
