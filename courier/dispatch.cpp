#include "courier/dispatch.h"

#include <optional>
#include <utility>

#include "courier/delivery.h"
#include "courier/queries.h"
#include "courier/step.h"
#include "platform/polling.h"
#include "platform/text.h"

namespace courier {

namespace {

constexpr double kMarkerTimeout = 3;

// A random needle no page shows; without the system's random source the search cannot be made.
std::string freshNeedle() {
  auto needle = platform::randomUuid();
  if (!needle) fail("系统随机数不可用，无法核对页面。");
  return *needle;
}

}  // namespace

bool markerSearch(Client& client) {
  // Without a marker nothing may match: a random needle, drawn once when a text is first looked
  // at, stands in for it. An empty marker is no marker, since every text contains it and would
  // prove nothing.
  std::optional<std::string> needle;
  if (const auto& marker = client.request.marker; marker && !marker->empty()) needle = *marker;
  // A search that ends without a match answers false, but only when its last look read the
  // whole page: a marker that a failed read hid is not absent.
  bool lastWhole = false;
  auto match = waitFor(client, kMarkerTimeout, "the marker in a session of the project",
                       [&]() -> std::optional<bool> {
                         bool found = false;
                         lastWhole = false;
                         if (auto area = web(client)) {
                           lastWhole = true;
                           walkRecord(client.look, *area, [&](const Entry& entry) {
                             lastWhole = lastWhole && !entry.failed();
                             if (entry.role != "AXStaticText") return false;
                             // A text that could not be read may be the one holding the marker.
                             lastWhole = lastWhole && !entry.valueFailed();
                             if (!needle) needle = freshNeedle();
                             found = entry.text("AXValue").find(*needle) != std::string::npos;
                             return found;
                           });
                         }
                         if (!found) return std::nullopt;
                         return true;
                       });
  if (!match && !lastWhole) fail(kPageUnreadable);
  return match.has_value();
}

nlohmann::json listedRows(const std::vector<TaskRow>& rows) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& row : rows) {
    size_t same = 0;
    for (const auto& other : rows) same += other.id == row.id;
    if (same == 1) out.push_back({{"id", row.id}, {"title", row.title}});
  }
  return out;
}

nlohmann::json dispatch(Client& client, const Actions& actions) {
  const std::string& action = client.request.action;
  const std::string& provider = client.request.provider;
  const bool trae = provider == "trae";

  if (action == "prepareProject" && trae) {
    actions.prepareTraeProject(client);
    return nlohmann::json::object();
  }
  if (action == "finishProject" && trae) {
    actions.finishTraeProject(client);
    return nlohmann::json::object();
  }
  if (action == "openProject" && trae) {
    actions.openTraeProject(client);
    return nlohmann::json::object();
  }
  if (action == "create") {
    checkMessage(client);
    actions.prepare(client);
    actions.send(client);
    return {{"submitted", true}};
  }
  if (action == "list") {
    Element scope = actions.namedScope(client);
    return {{"rows", listedRows(actions.traeTasks(client, scope))}};
  }
  if (action == "open") {
    actions.openTask(client);
    return nlohmann::json::object();
  }
  if (action == "verify") {
    if (provider != "workbuddy") actions.openTask(client);
    return {{"match", markerSearch(client)}};
  }
  fail("未知的项目会话操作。");
}

}  // namespace courier
