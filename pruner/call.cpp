#include "pruner/call.h"

#include <exception>

#include "pruner/codex.h"
#include "pruner/failure.h"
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

void perform(Pruner& pruner, Call& call) {
  platform::Platform& desk = pruner.desk;
  if (!desk.isProcessTrusted()) fail("请先允许Corvane使用 macOS「辅助功能」。");
  platform::RunningApp codex = genuineCodex(desk);
  switch (call.operation) {
    case Operation::CommitQuiet:
      return commitQuiet(pruner, codex, call.token, call.resultUnknown);
    case Operation::CancelQuiet:
      return cancelQuiet(pruner, codex, call.token);
    case Operation::PrepareQuiet: {
      platform::Element app = codexApplication(desk, codex);
      call.token = prepareQuiet(pruner, app, codex, {call.name, call.root, call.projectId});
      return;
    }
    case Operation::Inspect:
    case Operation::Remove: {
      platform::Element app = codexApplication(desk, codex);
      Project project{call.name, call.root, call.projectId};
      return drive(pruner, app, codex, project, call.operation == Operation::Inspect,
                   call.resultUnknown);
    }
  }
  fail(kInterrupted);
}

}  // namespace

void execute(Pruner& pruner, Call& call) {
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

}  // namespace pruner
