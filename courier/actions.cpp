#include "courier/actions.h"

#include "courier/scope.h"
#include "courier/session.h"
#include "courier/step.h"
#include "courier/tasks.h"
#include "courier/trae_open.h"
#include "courier/trae_project.h"

namespace courier {

namespace {

[[noreturn]] void notBuilt(const std::string& operation) {
  fail("agent-courier 尚未实现此操作（" + operation + "）。");
}

}  // namespace

Actions builtActions() {
  Actions a;
  a.prepareTraeProject = prepareTraeProject;
  a.finishTraeProject = finishTraeProject;
  a.openTraeProject = openTraeProject;
  a.namedScope = namedScope;
  a.traeTasks = traeTasks;
  a.openTask = openTask;
  a.prepare = [](Client&) { notBuilt("prepare"); };
  a.send = [](Client&) { notBuilt("send"); };
  return a;
}

}  // namespace courier
