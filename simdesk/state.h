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
  int reactionDepth = 0;  // reactions set off by reactions, on the current stack

  // The scene's model, then its pasteboard, pointer, latency, trust and clock (state.cpp).
  std::optional<std::string> loadScene(const Scene& scene, const std::string& bundleRoot);
  // A log entry of one request or event, with the node's key and path (or the app's key).
  LogEntry entry(const std::string& tool, const std::string& op, Pid pid, NodeId node,
                 const std::string& name, int32_t code) const;
  void record(LogEntry e);  // logs it and tells the watcher
  void record(const std::string& tool, const std::string& op, Pid pid, NodeId node,
              const std::string& name, int32_t code) {
    record(entry(tool, op, pid, node, name, code));
  }

  // A tool is about to change the model on a request that is logged after it (a value
  // write): the watcher's picture of the act is taken now.
  void aboutToAct();

  // --- changes that set reactions off (reactions.cpp)
  bool focusNode(NodeId id, const std::string& tool);
  void typeInto(Pid pid, const std::string& text, const std::string& tool, bool pasted = false);
  // After a text element's value changed: its valueWrite reactions, and the buttons enabled by it.
  void valueChanged(NodeId text, const std::string& tool, bool pasted = false);
  bool menuKey(Pid pid, NodeId menu, uint16_t code, const std::string& tool);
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
