#include "courier/tasks.h"

#include <optional>

#include "courier/pointer.h"
#include "platform/polling.h"

namespace courier {

namespace {

constexpr const char* kTraeRowClass = "taskItem";
constexpr const char* kTraeRowTextClass = "taskTextContent";
constexpr const char* kQwenItemClass = "navItem";
constexpr const char* kGroupTitleClass = "task-list-group-title";
const std::vector<std::string> kExpandLabels = {"展开任务", "Expand tasks", "Expand Tasks"};

constexpr double kExpandControlTimeout = 1;
constexpr double kRowsTimeout = 4;

// Where a project's rows are. Qwen lists a project's sessions beside the project's own item,
// as the next sibling of the item that holds its button; a next sibling that is another item
// of the sidebar means the project is collapsed (none: nothing to search).
std::optional<Element> searchRoot(const Client& client, const Element& scope) {
  if (client.request.provider != "qianwen") return scope;
  auto item = parent(scope);
  auto list = item ? parent(*item) : std::nullopt;
  if (!list) return scope;
  auto siblings = children(*list);
  for (size_t i = 0; i + 1 < siblings.size(); ++i) {
    if (!(siblings[i] == *item)) continue;
    const Element& next = siblings[i + 1];
    if (has(next, kQwenItemClass)) return std::nullopt;
    return next;
  }
  return scope;
}

// TRAE: the title is the first static text of the row's first text container.
std::string traeRowTitle(const Element& row) {
  auto content =
      firstOf(row, [](const Element& e, const std::string&) { return has(e, kTraeRowTextClass); });
  if (!content) return {};
  auto title = firstOf(*content, [](const Element&, const std::string& elementRole) {
    return elementRole == "AXStaticText";
  });
  return title ? label(*title) : std::string();
}

}  // namespace

std::vector<TaskRow> tasks(Client& client, const Element& scope) {
  std::vector<TaskRow> rows;
  auto root = searchRoot(client, scope);
  if (!root) return rows;
  const bool trae = client.request.provider == "trae";
  walk(*root, [&](const Element& element, const std::string& elementRole) {
    std::string title;
    if (trae) {
      if (!hasExactly(element, kTraeRowClass)) return false;
      title = traeRowTitle(element);
    } else {
      if (elementRole != "AXButton" && elementRole != "AXLink") return false;
      title = label(element);
    }
    if (title.empty()) return false;
    std::string id = text(element, "AXDOMIdentifier");
    rows.push_back({id.empty() ? title : id, title, element});
    return false;
  });
  return rows;
}

std::vector<TaskRow> traeTasks(Client& client, const Element& scope) {
  if (auto rows = tasks(client, scope); !rows.empty()) return rows;

  // Focusing the project's title makes the client show its expand control.
  if (auto title = firstOf(
          scope, [](const Element& e, const std::string&) { return has(e, kGroupTitleClass); }))
    platform::setAttribute(*title, "AXFocused", true);
  auto expand = platform::pollUntil(client.desktop, kExpandControlTimeout, kSlice,
                                    [&] { return firstControl(scope, kExpandLabels); });
  if (expand) pressTrae(client, *expand);

  auto rows = platform::pollUntil(client.desktop, kRowsTimeout, kSlice,
                                  [&]() -> std::optional<std::vector<TaskRow>> {
                                    auto shown = tasks(client, scope);
                                    if (shown.empty()) return std::nullopt;
                                    return shown;
                                  });
  return rows.value_or(std::vector<TaskRow>{});
}

}  // namespace courier
