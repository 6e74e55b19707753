// The desktop's parts, composed (internal to simdesk): the model, the clock, the pasteboard and
// the log under the one desktop lock, with the operations that reach over more than one part
// (reactions, input, the scene's own settings, recording). Every operation expects the caller
// to hold `mutex`.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "simdesk/clock.h"
#include "simdesk/desktop.h"
#include "simdesk/model.h"
#include "simdesk/pasteboard.h"
#include "simdesk/screen.h"

namespace simdesk {

class ToolPlatform;

struct State {
  explicit State(Desktop& d);
  ~State();

  Desktop& desk;
  mutable std::recursive_mutex mutex;
  Model model;
  Clock clock{mutex};
  Pasteboard pasteboard;
  Log log;
  Desktop::Watcher watcher;
  std::optional<Screen> actScreen;  // taken by aboutToAct for the act logged next
  Latency latency;
  std::map<std::string, std::unique_ptr<ToolPlatform>> tools;
  std::set<std::string> untrusted;
  int reactionDepth = 0;                 // reactions set off by reactions, on the current stack
  std::vector<Desktop::KeptState> kept;  // state of C++ reactions (Desktop::keep)

  // The scene's model, then its pasteboard, pointer, latency, trust and clock (state.cpp).
  std::optional<std::string> loadScene(const Scene& scene, const std::string& bundleRoot);
  // A log entry of one request or event, with the node's key and path (or the app's key).
  LogEntry entry(const std::string& tool, const std::string& op, Pid pid, NodeId node,
                 const std::string& name, int32_t code) const;
  void record(LogEntry e);  // logs it and tells the watcher
  // The same from its parts: without a watcher, logged without making the entry.
  void record(const std::string& tool, std::string_view op, Pid pid, NodeId node,
              const std::string& name, int32_t code, Value value = {},
              std::vector<platform::PasteboardItem> items = {});

  // A tool is about to change the model on a request that is logged after it (a value
  // write): the watcher's picture of the act is taken now.
  void aboutToAct();

  // --- the model's changes with what they set off (operations.cpp). A tool's write or act, a
  // scene's effect, the Desktop API and a served command all change the model through these
  // (and through Model's changes that set nothing off), so one change has one effect whoever
  // makes it.
  // The app itself changes an attribute (a scene's effect, the Desktop API, a served command):
  // no rule of what a tool may write applies, but focus, the main window, a text's value and
  // the buttons it enables behave as they do for a tool's write. False when the node is gone.
  bool setAttribute(NodeId id, const std::string& name, Value value, const std::string& tool);
  bool focusNode(NodeId id, const std::string& tool);  // raises its window; focus reactions
  bool setFocused(Node& n, bool focused, const std::string& tool);
  // A window made main is raised and stays main while a panel or dialog is focused above it.
  // A window cannot stop being main by itself (another window becomes main): false does nothing.
  void setMain(App& a, NodeId window, bool main);
  // Who changed a text's value: the app itself sets no reactions off (the buttons it enables
  // follow all the same); input does (valueWrite); a paste leaves alone the buttons that follow
  // key strokes only.
  enum class ValueBy { App, Input, Paste };
  void setValue(NodeId text, Value value, const std::string& tool, ValueBy by);
  void typeInto(Pid pid, const std::string& text, const std::string& tool, bool pasted = false);
  // A press of a control: its built-in behaviour (Model::pressed), then its press reactions.
  void press(Pid pid, NodeId id, const std::string& tool);
  // Selection in a menu or list by keys (Model::choices): the next (step 1) or previous (-1)
  // choice becomes the one selected; pickSelected presses the selected one.
  void selectStep(NodeId container, int step);
  void pickSelected(NodeId container, const std::string& tool);
  bool menuKey(NodeId menu, uint16_t code, const std::string& tool);

  // --- reactions and their effects (reactions.cpp)
  void fire(Pid pid, NodeId bound, const Reaction& r, const std::string& tool,
            const std::map<std::string, std::string>& args = {});
  bool fireTrigger(Pid pid, NodeId bound, Trigger t, const std::string& name,
                   const std::string& tool);  // reactions of one node (0: the app)
  void apply(Pid pid, NodeId bound, Trigger on, const Effect& e, const std::string& tool,
             const std::map<std::string, std::string>& args);

  // --- input (input.cpp)
  void key(const platform::KeyEvent& e, std::optional<Pid> pid, const std::string& tool);
  void mouse(const platform::MouseEvent& e, const std::string& tool);
};

}  // namespace simdesk
