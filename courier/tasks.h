// The session rows a project shows in the client's sidebar, read under its scope element.
#pragma once

#include <string>
#include <vector>

#include "courier/client.h"

namespace courier {

// One session row of a project: the client's identifier (the row's DOM identifier, else its
// title), the title, the row element.
struct TaskRow {
  std::string id;
  std::string title;
  Element element;
};

// The rows under the project's scope, in page order; reads only, never fails.
std::vector<TaskRow> tasks(Client& client, const Element& scope);

// The rows, after asking the client to expand the project's task list when it shows none;
// the empty list when none appear.
std::vector<TaskRow> traeTasks(Client& client, const Element& scope);

}  // namespace courier
