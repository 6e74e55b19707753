// The operations the dispatch table calls. They are taken from a table so that a run can be
// given other implementations (tests stand in for the send step this way).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "courier/client.h"
#include "courier/tasks.h"

namespace courier {

struct Actions {
  std::function<void(Client&)> prepareTraeProject;
  std::function<void(Client&)> finishTraeProject;
  std::function<void(Client&)> openTraeProject;
  std::function<Element(Client&)> namedScope;
  std::function<std::vector<TaskRow>(Client&, const Element& scope)> traeTasks;
  std::function<void(Client&)> openTask;
  std::function<void(Client&)> prepare;
  std::function<void(Client&)> send;
};

// The operations of agent-courier.
Actions builtActions();

}  // namespace courier
