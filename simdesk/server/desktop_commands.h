// The served desktop's side of the `simdesk` commands: the answer to each operator request of its
// own, and each action named by its command words ("restart trae", "set composer AXValue
// '\"hi\"'"), so that the `simdesk` command and scripts can do everything a test does to the
// desktop in-process. Which words and which request run which of these is the table's
// (commands.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/wire.h"
#include "simdesk/desktop.h"

namespace simdesk::server {

// The scene a desktop serves, for "reset" and "load".
struct ServedScene {
  std::string path;     // the scene file served first
  std::string bundles;  // the folder its relative bundles go to
};

struct ActResult {
  bool ok = true;
  std::string text;  // what to print, or why it failed
};

using Words = std::vector<std::string>;

// Does what the words say. Unknown words or bad operands fail with a message naming them.
ActResult act(Desktop& desk, const ServedScene& scene, const Words& words);

// The application a name on the command line means: a scene key ("trae"), else a process id.
std::optional<platform::Pid> resolveApp(const Desktop& desk, const std::string& name);

// The answers to the requests of their own; the op byte has been read from `in`.
using platform::sim::Reader;
using platform::sim::Writer;
Writer answerDump(Desktop& desk, Reader& in);
Writer answerFront(Desktop& desk, Reader& in);
Writer answerQuit(Desktop& desk, Reader& in);
Writer answerCopy(Desktop& desk, Reader& in);
Writer answerType(Desktop& desk, Reader& in);
Writer answerPointer(Desktop& desk, Reader& in);
Writer answerAdvance(Desktop& desk, Reader& in);
Writer answerLog(Desktop& desk, Reader& in);
Writer answerCounters(Desktop& desk, Reader& in);
Writer answerPasteboard(Desktop& desk, Reader& in);

// The acts, each given the whole words, the operand count already checked against the table's.
// None: not words it takes, answered as an unknown command.
using Acted = std::optional<ActResult>;
Acted actStart(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actRestart(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actShow(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actHide(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actRemove(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actFocus(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actClose(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actSet(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actSignal(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actTrust(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actUntrust(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actUnresponsive(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actFail(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actClearFaults(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actFailOpen(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actRefuseWrites(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actLatency(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actLoad(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actReset(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actOutcome(Desktop& desk, const ServedScene& scene, const Words& words);
// The acts of two requests the program sends as words: "log --json" and "shot [APP]".
Acted actLogJson(Desktop& desk, const ServedScene& scene, const Words& words);
Acted actShot(Desktop& desk, const ServedScene& scene, const Words& words);

}  // namespace simdesk::server
