#include "courier/tasks.h"

#include <optional>
#include <utility>

#include "courier/page_classes.h"
#include "courier/pointer.h"
#include "courier/scope.h"
#include "courier/step.h"
#include "platform/polling.h"

namespace courier {

namespace {

constexpr const char* kTraeRowClass = "taskItem";
constexpr const char* kTraeRowTextClass = "taskTextContent";
constexpr const char* kQwenItemClass = "navItem";
const std::vector<std::string> kExpandLabels = {"展开任务", "Expand tasks", "Expand Tasks"};

constexpr double kExpandControlTimeout = 1;
constexpr double kRowsTimeout = 4;

// Where a project's rows are. Qwen lists a project's sessions beside the project's own item,
// as the next sibling of the item that holds its button; a next sibling that is another item
// of the sidebar means the project is collapsed (none: nothing to search). A read on the way
// that fails marks `failed`: the scope is then no stand-in for the rows' root. When the page
// the scope was found in is still the look, all of this is known without a request.
std::optional<Element> searchRoot(Client& client, const Element& scope, bool& failed) {
  if (client.request.provider != "qianwen") return scope;
  Look& look = client.look;
  auto item = parentIn(look, scope, &failed);
  auto list = item ? parentIn(look, *item, &failed) : std::nullopt;
  if (!list) return scope;
  const Entry listEntry = entryOf(look, *list);
  failed = failed || listEntry.failed();
  const auto siblings = listEntry.children();
  for (size_t i = 0; i + 1 < siblings.size(); ++i) {
    if (!(siblings[i] == *item)) continue;
    const Entry next = entryOf(look, siblings[i + 1]);
    failed = failed || next.failed();
    if (next.has(kQwenItemClass)) return std::nullopt;
    return next.element;
  }
  return scope;
}

// TRAE: the title is the first static text of the row's first text container.
std::string traeRowTitle(Look& look, const Element& row) {
  auto content =
      firstWhere(look, row, [](const Entry& entry) { return entry.has(kTraeRowTextClass); });
  if (!content) return {};
  auto title =
      firstWhere(look, *content, [](const Entry& entry) { return entry.role == "AXStaticText"; });
  return title ? entryOf(look, *title).label() : std::string();
}

}  // namespace

std::vector<TaskRow> rowsIn(Client& client, const WalkRecord& record) {
  std::vector<TaskRow> rows;
  const bool trae = client.request.provider == "trae";
  for (const Entry& entry : record.entries) {
    std::string title;
    if (trae) {
      if (!entry.hasExactly(kTraeRowClass)) continue;
      title = traeRowTitle(client.look, entry.element);
    } else {
      if (entry.role != "AXButton" && entry.role != "AXLink") continue;
      title = entry.label();
    }
    if (title.empty()) continue;
    const std::string domIdentifier = entry.text("AXDOMIdentifier");
    rows.push_back({domIdentifier.empty() ? title : domIdentifier, title, entry.element});
  }
  return rows;
}

Rows readRows(Client& client, const Element& scope) {
  Rows out;
  auto root = searchRoot(client, scope, out.failed);
  if (!root) return out;
  // One walk of the rows' root; a row's own elements are looked at in the same look.
  out.record = walkRecord(client.look, *root);
  out.failed = out.failed || anyFailed(out.record);
  out.rows = rowsIn(client, out.record);
  return out;
}

Rows soundRows(Client& client, const Element& scope) {
  // The first pass is the first walk: a sound one is taken at once.
  auto sound = waitFor(client, kRowsTimeout, [&]() -> std::optional<Rows> {
    Rows now = readRows(client, scope);
    if (now.failed) return std::nullopt;
    return now;
  });
  if (!sound) fail(kPageUnreadable);
  return std::move(*sound);
}

std::vector<TaskRow> tasks(Client& client, const Element& scope) {
  return readRows(client, scope).rows;
}

std::vector<TaskRow> traeTasks(Client& client, const Element& scope) {
  return traeRows(client, scope).rows;
}

Rows traeRows(Client& client, const Element& scope) {
  // Nothing is acted on after a read that failed: what it hid is not known.
  Rows first = soundRows(client, scope);
  if (!first.rows.empty()) return first;

  // Focusing the project's title makes the client show its expand control.
  auto title = firstWhere(client.look, scope,
                          [](const Entry& entry) { return entry.has(kGroupTitleClass); });
  client.newLook();
  if (title) platform::setAttribute(*title, "AXFocused", true);
  // A pass whose walk failed may have missed the control: the wait goes on, and one that
  // ends on such a pass is no sign that there is none.
  bool expandUnread = false;
  auto expand = waitFor(client, kExpandControlTimeout, "the project's expand control", [&] {
    const auto record = walkRecord(client.look, scope);
    expandUnread = anyFailed(record);
    return firstControl(record, kExpandLabels);
  });
  if (expandUnread && !expand) fail(kPageUnreadable);
  if (expand) pressTrae(client, *expand);

  // The last walk stays with the rows, also without any: what else the list showed (its
  // load-more control) is looked at there.
  Rows last;
  auto rows =
      waitFor(client, kRowsTimeout, "the project's session rows", [&]() -> std::optional<Rows> {
        last = readRows(client, scope);
        if (last.failed || last.rows.empty()) return std::nullopt;
        return std::move(last);
      });
  if (rows) return std::move(*rows);
  if (last.failed) fail(kPageUnreadable);
  return last;
}

}  // namespace courier
