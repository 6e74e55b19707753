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
// The rows with the walk they were found in, so that what else the list showed (its load-more
// control, the selected row) is looked at there.
struct Rows {
  WalkRecord record;
  std::vector<TaskRow> rows;
  // A read the rows rest on failed: rows may be missing, so they are no answer.
  bool failed = false;
};
Rows readRows(Client& client, const Element& scope);
// readRows once every read it rests on succeeded: a failed walk is made again for up to 4 s,
// then the run stops with the unreadable page's message.
Rows soundRows(Client& client, const Element& scope);
// The rows of a walk of a project's list.
std::vector<TaskRow> rowsIn(Client& client, const WalkRecord& record);

// The rows, after asking the client to expand the project's task list when it shows none;
// the empty list when none appear and the last walk of the list was whole.
std::vector<TaskRow> traeTasks(Client& client, const Element& scope);
Rows traeRows(Client& client, const Element& scope);

}  // namespace courier
