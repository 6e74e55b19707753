#include "pruner/call.h"

#include <exception>

#include "platform/run_note.h"
#include "pruner/codex.h"
#include "pruner/failure.h"
#include "pruner/probe.h"
#include "pruner/pruner.h"
#include "pruner/quiet.h"
#include "pruner/removal.h"

namespace pruner {

const char* rejectionCode(const Call& call) {
  if (call.resultUnknown) return kResultUnknown;
  if (call.editMenuUnavailable) return kEditMenuUnavailable;
  if (call.projectNotVisible) return kProjectNotVisible;
  return kNotSubmitted;
}

namespace {

void settle(Pruner& pruner, Call& call);

void perform(Pruner& pruner, Call& call) {
  platform::Platform& desktop = pruner.desktop;
  // The handles this call makes stay valid until it ends; once no call runs and no session is
  // kept, the desktop lets go of the elements behind them.
  platform::ElementHold working = desktop.holdElements();
  if (!desktop.isProcessTrusted()) fail("请先允许Corvane使用 macOS「辅助功能」。");
  platform::RunningApp codex = genuineCodex(desktop);
  switch (call.operation) {
    case Operation::CommitQuiet:
      return commitQuiet(pruner, codex, call.token, call.resultUnknown);
    case Operation::CancelQuiet:
      return cancelQuiet(pruner, codex, call.token);
    case Operation::Probe:
      call.report = probe(desktop, codexApplication(desktop, codex), call.name);
      return;
    case Operation::PrepareQuiet: {
      platform::Element app = codexApplication(desktop, codex);
      call.token = prepareQuiet(pruner, app, codex, {call.name, call.root, call.projectId});
      return;
    }
    case Operation::Inspect:
    case Operation::Remove: {
      platform::Element app = codexApplication(desktop, codex);
      Project project{call.name, call.root, call.projectId};
      return drive(pruner, app, codex, project, call.operation == Operation::Inspect,
                   call.resultUnknown);
    }
  }
  fail(kInterrupted);
}

// The call as the trace shows it: the operation and its arguments.
std::string callText(const Call& call) {
  static constexpr const char* kNames[] = {"inspect",     "remove",      "prepareQuiet",
                                           "commitQuiet", "cancelQuiet", "probe"};
  std::string text = std::string("sidebar-pruner ") + kNames[static_cast<int>(call.operation)];
  if (call.operation == Operation::CommitQuiet || call.operation == Operation::CancelQuiet)
    return text + " " + call.token;
  return text + " name=" + call.name + " root=" + call.root + " projectId=" + call.projectId;
}

}  // namespace

void execute(Pruner& pruner, Call& call) {
  pruner.desktop.note(platform::Note::RunStarted, platform::noteText(callText(call)));
  settle(pruner, call);
  const bool failed = !call.error.empty();
  pruner.desktop.note(
      platform::Note::RunEnded,
      platform::noteText(failed ? std::string(rejectionCode(call)) + " " + call.error
                         : call.operation == Operation::PrepareQuiet ? "resolved " + call.token
                                                                     : "resolved"),
      failed ? 1 : 0);
}

namespace {

void settle(Pruner& pruner, Call& call) {
  try {
    perform(pruner, call);
  } catch (const platform::PlatformException&) {
    call.error = kInterfaceUnavailable;
  } catch (const EditMenuUnavailable& e) {
    call.error = e.what();
    call.editMenuUnavailable = !call.resultUnknown;
  } catch (const ProjectNotVisible& e) {
    call.error = e.what();
    // A remove whose row is not shown submitted nothing; only inspect reports the sidebar.
    call.projectNotVisible = call.operation == Operation::Inspect;
  } catch (const std::exception& e) {
    call.error = e.what();
  } catch (...) {
    call.error = kInterrupted;
  }
}

}  // namespace

}  // namespace pruner
