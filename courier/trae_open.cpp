#include "courier/trae_open.h"

#include <string>
#include <vector>

#include "courier/pointer.h"
#include "courier/scope.h"
#include "courier/step.h"
#include "platform/input.h"
#include "platform/polling.h"

namespace courier {

namespace {

const std::vector<std::string> kDetailsLabels = {"项目详情", "Project details", "Project Details"};

constexpr double kPressedTimeout = 4;
constexpr double kEntryFocusTimeout = 4;
constexpr double kSpaceTimeout = 8;

constexpr const char* kNoEntryButton = "无法定位 TRAE Agent 中的项目按钮。";

std::vector<std::string> entryTexts(const std::string& project) {
  return {"与 " + project + " 对话", "Chat with " + project};
}

}  // namespace

bool showingProject(Client& client, bool byIdentity) {
  auto area = web(client);
  if (!area) return false;
  Look& look = client.look;
  const std::string& project = client.request.project;
  // The middle dot is U+00B7.
  const std::vector<std::string> titles = {project, "项目专属 · TRAE 宝 " + project,
                                           "Project-specific · TRAE Bot " + project};
  auto shows = [&](const WalkRecord& header) {
    bool titled = false;
    for (const auto& entry : header.entries) titled = titled || entry.labelled(titles);
    return titled && (!byIdentity || carriesProjectIdentity(client, header));
  };
  // Every details button counts, so the whole page is looked at, and the header around each
  // one in the same look.
  for (const Entry& entry : walkRecord(look, *area).entries) {
    if (entry.role != "AXButton" || !entry.labelled(kDetailsLabels)) continue;
    auto header = parentIn(look, entry.element);
    if (header && shows(walkRecord(look, *header))) return true;
  }
  return false;
}

void openTraeProject(Client& client) {
  const std::string& project = client.request.project;
  platform::Platform& desktop = client.desktop;
  // The entry and the page are looked at in the look that found the scope.
  const Element scope = namedScope(client);
  auto entry = firstControl(client.look, scope, entryTexts(project));
  if (!entry) fail("未找到这个项目的 TRAE 宝入口。");
  if (showingProject(client)) {
    // Another project of the name shows the same title: the page open may be that one's, and
    // only a header that carries this project's folder or identifier tells.
    if (!client.scopeHasNamesakes || showingProject(client, true)) return;
    fail(kSameNameProjects);
  }

  pressTrae(client, *entry);
  auto shown = [&] { return showingProject(client); };
  if (waitFor(client, kPressedTimeout, "the project's page after the press", shown)) return;

  // TRAE sometimes ignores the press; Space on the focused entry is the second try.
  const Element again = namedScope(client);
  entry = firstControl(client.look, again, entryTexts(project));
  if (!entry) fail(kNoEntryButton);
  client.newLook();
  if (platform::setAttribute(*entry, "AXFocused", true) != platform::kAXErrorSuccess)
    fail(kNoEntryButton);
  bool focused = waitFor(client, kEntryFocusTimeout, "the project's entry focused", [&] {
    return platform::readAttribute(*entry, "AXFocused").truth() == true;
  });
  if (!focused) fail(kNoEntryButton);
  assertFront(client);
  platform::pressKey(desktop, {platform::kKeySpace}, client.app.pid);
  if (!waitFor(client, kSpaceTimeout, "the project's page after Space", shown))
    fail("尚未确认 TRAE Agent 已选中这个项目。");
}

}  // namespace courier
