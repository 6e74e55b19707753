#include "courier/actions.h"

#include "courier/composer.h"
#include "courier/delivery.h"
#include "courier/scope.h"
#include "courier/session.h"
#include "courier/tasks.h"
#include "courier/trae_open.h"
#include "courier/trae_project.h"

namespace courier {

Actions builtActions() {
  Actions a;
  a.prepareTraeProject = prepareTraeProject;
  a.finishTraeProject = finishTraeProject;
  a.openTraeProject = openTraeProject;
  a.namedScope = namedScope;
  a.traeTasks = traeTasks;
  a.openTask = openTask;
  a.prepare = prepare;
  a.send = send;
  return a;
}

}  // namespace courier
