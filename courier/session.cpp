#include "courier/session.h"

#include <algorithm>
#include <string>

#include "courier/composer.h"
#include "courier/pointer.h"
#include "courier/scope.h"
#include "courier/step.h"
#include "platform/polling.h"

namespace courier {

namespace {

const std::vector<std::string> kLoadMoreLabels = {"加载更多", "Load more", "Load More"};
constexpr const char* kSelectedRowClass = "taskItemSelected";

constexpr double kExpandedRowsTimeout = 4;
constexpr double kMoreRowsTimeout = 4;
constexpr double kSelectedTimeout = 4;

// The elements of the rows whose field equals `wanted`.
template <class Field>
std::vector<Element> rowsWhere(const std::vector<TaskRow>& rows, Field field,
                               const std::string& wanted) {
  std::vector<Element> out;
  for (const auto& row : rows)
    if (row.*field == wanted) out.push_back(row.element);
  return out;
}

// One of the rows the request names shows as selected, in the walk of its list.
bool showsSelected(const Client& client, const Rows& shown) {
  const auto named = matches(client, shown.rows);
  for (const auto& entry : shown.record.entries)
    if (entry.hasExactly(kSelectedRowClass) &&
        std::find(named.begin(), named.end(), entry.element) != named.end())
      return true;
  return false;
}

}  // namespace

std::optional<Element> findRow(const Client& client, const std::vector<TaskRow>& rows) {
  const Request& r = client.request;
  if (r.external) {
    auto named = rowsWhere(rows, &TaskRow::id, *r.external);
    if (named.size() == 1) return named.front();
  }
  if (r.title) {
    auto named = rowsWhere(rows, &TaskRow::title, *r.title);
    if (named.size() == 1) return named.front();
  }
  return std::nullopt;
}

std::vector<Element> matches(const Client& client, const std::vector<TaskRow>& rows) {
  const auto& external = client.request.external;
  if (!external) return {};
  auto named = rowsWhere(rows, &TaskRow::id, *external);
  if (named.empty()) named = rowsWhere(rows, &TaskRow::title, *external);
  return named;
}

void openTask(Client& client) {
  const Request& r = client.request;
  if (r.provider == "trae" && r.action == "open") return openTraeSession(client);
  if (r.provider == "qianwen") qwenLocal(client);

  Element scope = namedScope(client);
  // TRAE's list is expanded first; its rows are the ones to look in.
  auto rows = r.provider == "trae" ? traeTasks(client, scope) : soundRows(client, scope).rows;
  if (auto row = findRow(client, rows)) return click(client, row);

  if (r.provider == "qianwen") {
    // A folded Qwen project shows its sessions once its own button is clicked.
    click(client, scope);
    try {
      scope = namedScope(client);
    } catch (const Step&) {
      // The project found before stays in use.
    }
    auto row = waitFor(client, kExpandedRowsTimeout, "the session's row after expanding",
                       [&]() -> std::optional<Element> {
                         Rows now = readRows(client, scope);
                         if (now.failed) return std::nullopt;
                         return findRow(client, now.rows);
                       });
    if (row) return click(client, row);
  }
  fail("未在所选项目下定位到这条会话，请刷新已有会话列表。");
}

void openTraeSession(Client& client) {
  Element scope = namedScope(client);
  Rows shown = traeRows(client, scope);

  // Pages of older sessions are loaded while the session is not there and the list grows. The
  // load-more control is looked for in the walk the rows came from.
  auto found = matches(client, shown.rows);
  while (found.empty()) {
    auto more = firstControl(shown.record, kLoadMoreLabels);
    if (!more) break;
    const size_t before = shown.rows.size();
    pressTrae(client, *more);
    auto grown =
        waitFor(client, kMoreRowsTimeout, "more session rows", [&]() -> std::optional<Rows> {
          Rows now = readRows(client, scope);
          if (now.failed || now.rows.size() <= before) return std::nullopt;
          return now;
        });
    if (!grown) break;
    shown = std::move(*grown);
    found = matches(client, shown.rows);
  }
  if (found.size() != 1) fail("无法唯一定位绑定的 TRAE 会话，请核对会话名称和所属项目。");

  pressTrae(client, found.front());
  bool selected = waitFor(client, kSelectedTimeout, "the session row selected",
                          [&] { return showsSelected(client, readRows(client, scope)); });
  if (!selected) fail("未能确认 TRAE Agent 已切换到绑定的会话。");
}

}  // namespace courier
