#include "courier/actions.h"

#include "courier/step.h"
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
  a.openTraeProject = [](Client&) { notBuilt("openTraeProject"); };
  a.namedScope = [](Client&) -> Element { notBuilt("namedScope"); };
  a.traeTasks = [](Client&, const Element&) -> std::vector<TaskRow> { notBuilt("traeTasks"); };
  a.openTask = [](Client&) { notBuilt("openTask"); };
  a.prepare = [](Client&) { notBuilt("prepare"); };
  a.send = [](Client&) { notBuilt("send"); };
  return a;
}

}  // namespace courier
