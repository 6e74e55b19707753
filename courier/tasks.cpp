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

// The element's parent, none at the top; a read that fails (rather than finding no parent)
// marks `failed`.
std::optional<Element> parentOf(const Element& element, bool& failed) {
  auto answer = element.owner->copyAttribute(element, "AXParent");
  if (!answer.ok()) {
    failed = failed || !platform::isAbsence(answer.error);
    return std::nullopt;
  }
  return platform::elementOf(answer.value);
}

// Where a project's rows are. Qwen lists a project's sessions beside the project's own item,
// as the next sibling of the item that holds its button; a next sibling that is another item
// of the sidebar means the project is collapsed (none: nothing to search). A read on the way
// that fails marks `failed`: the scope is then no stand-in for the rows' root.
std::optional<Element> searchRoot(const Client& client, const Element& scope, bool& failed) {
  if (client.request.provider != "qianwen") return scope;
  auto item = parentOf(scope, failed);
  auto list = item ? parentOf(*item, failed) : std::nullopt;
  if (!list) return scope;
  const Read listRead = readOne(*list);
  failed = failed || listRead.failed;
  const auto& siblings = listRead.children;
  for (size_t i = 0; i + 1 < siblings.size(); ++i) {
    if (!(siblings[i] == *item)) continue;
    const Read next = readOne(siblings[i + 1]);
    failed = failed || next.failed;
    if (next.has(kQwenItemClass)) return std::nullopt;
    return next.element;
  }
  return scope;
}

// searchRoot in the reading of the page that the scope was found in, with the reading of the
// rows' root: the item, the list and the next sibling are entries of it. Answers none when the
// reading cannot tell (the scope or its list not in it, the sibling's subtree cut short).
struct RowsRoot {
  bool collapsed = false;
  Reading reading;
};
std::optional<RowsRoot> qwenRowsRootIn(const Reading& page, const Element& scope) {
  std::optional<size_t> at;
  for (size_t i = 0; i < page.entries.size() && !at; ++i)
    if (page.entries[i].element == scope) at = i;
  auto item = at ? parentIn(page, *at) : std::nullopt;
  auto list = item ? parentIn(page, *item) : std::nullopt;
  if (!list) return std::nullopt;
  const auto& siblings = page.entries[*list].children;
  for (size_t i = 0; i + 1 < siblings.size(); ++i) {
    if (!(siblings[i] == page.entries[*item].element)) continue;
    // In pre-order the next sibling's entry follows the item's subtree.
    const size_t next = *item + page.extent[*item];
    if (next >= page.entries.size() || !(page.entries[next].element == siblings[i + 1]))
      return std::nullopt;
    if (page.entries[next].has(kQwenItemClass)) return RowsRoot{true, {}};
    if (!wholeIn(page, next)) return std::nullopt;
    return RowsRoot{false, subtree(page, next)};
  }
  return std::nullopt;
}

// The index of the first entry of entry i's subtree that `test` accepts.
template <class Test>
std::optional<size_t> firstBelow(const Reading& reading, size_t i, Test&& test) {
  for (size_t k = i; k < i + reading.extent[i]; ++k)
    if (test(reading.entries[k])) return k;
  return std::nullopt;
}

// TRAE: the title is the first static text of the row's first text container.
std::string traeRowTitle(const Reading& row) {
  auto content = firstBelow(row, 0, [](const Read& r) { return r.has(kTraeRowTextClass); });
  if (!content) return {};
  Reading container = subtree(row, *content);
  auto title = firstBelow(container, 0, [](const Read& r) { return r.role == "AXStaticText"; });
  return title ? container.entries[*title].label() : std::string();
}

}  // namespace

std::vector<TaskRow> rowsIn(const Client& client, const Reading& reading) {
  std::vector<TaskRow> rows;
  const bool trae = client.request.provider == "trae";
  for (size_t i = 0; i < reading.entries.size(); ++i) {
    const Read& r = reading.entries[i];
    std::string title;
    if (trae) {
      if (!r.hasExactly(kTraeRowClass)) continue;
      title = traeRowTitle(subtree(reading, i));
    } else {
      if (r.role != "AXButton" && r.role != "AXLink") continue;
      title = r.label();
    }
    if (title.empty()) continue;
    rows.push_back({r.domIdentifier.empty() ? title : r.domIdentifier, title, r.element});
  }
  return rows;
}

Rows readRows(Client& client, const Element& scope) {
  Rows out;
  // Qwen's rows stand beside the scope: the page the scope was just found in holds them. That
  // reading is taken once; a later look (a wait for the rows) reads afresh.
  std::optional<Reading> page;
  if (client.request.provider == "qianwen") page = std::exchange(client.pageReading, std::nullopt);
  if (page) {
    if (auto beside = qwenRowsRootIn(*page, scope)) {
      if (beside->collapsed) return out;
      out.reading = std::move(beside->reading);
      out.failed = anyFailed(out.reading);
      out.rows = rowsIn(client, out.reading);
      return out;
    }
  }
  auto root = searchRoot(client, scope, out.failed);
  if (!root) return out;
  // One reading of the search root; a row's own elements are looked at in it. The scope's own
  // subtree may just have been read on the way to the scope.
  out.reading = *root == scope ? scopeReading(client, scope) : readTree(*root);
  out.failed = out.failed || anyFailed(out.reading);
  out.rows = rowsIn(client, out.reading);
  return out;
}

Rows soundRows(Client& client, const Element& scope) {
  // The first pass is the first reading: a sound one is taken at once.
  auto sound =
      platform::pollUntil(client.desktop, kRowsTimeout, kSlice, [&]() -> std::optional<Rows> {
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
  const Reading& shown = first.reading;

  // Focusing the project's title makes the client show its expand control. The title is looked
  // for in the rows' reading when that is the scope's own.
  std::optional<Element> title;
  if (!shown.entries.empty() && shown.entries.front().element == scope) {
    for (const auto& r : shown.entries) {
      if (!r.has(kGroupTitleClass)) continue;
      title = r.element;
      break;
    }
  } else {
    walkRead(scope, [&](const Read& r) {
      if (r.has(kGroupTitleClass)) title = r.element;
      return title.has_value();
    });
  }
  client.forgetReadings();
  if (title) platform::setAttribute(*title, "AXFocused", true);
  // A pass whose reading failed may have missed the control: the wait goes on, and one that
  // ends on such a pass is no sign that there is none.
  bool expandUnread = false;
  auto expand =
      platform::pollUntil(client.desktop, kExpandControlTimeout, kSlice,
                          "the project's expand control", [&]() -> std::optional<Element> {
                            Reading now = readTree(scope);
                            expandUnread = anyFailed(now);
                            return controlIn(now, kExpandLabels);
                          });
  if (expandUnread && !expand) fail(kPageUnreadable);
  if (expand) pressTrae(client, *expand);

  // The last reading stays with the rows, also without any: what else the list shows (its
  // load-more control) is looked at there.
  Rows last;
  auto rows = platform::pollUntil(client.desktop, kRowsTimeout, kSlice,
                                  "the project's session rows", [&]() -> std::optional<Rows> {
                                    last = readRows(client, scope);
                                    if (last.failed || last.rows.empty()) return std::nullopt;
                                    return std::move(last);
                                  });
  if (rows) return std::move(*rows);
  if (last.failed) fail(kPageUnreadable);
  return last;
}

}  // namespace courier
