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

bool showingProject(Client& client) {
  auto area = web(client);
  return area && showingProjectIn(client, readTree(*area));
}

bool showingProjectIn(const Client& client, const Reading& page, bool byIdentity) {
  const std::string& project = client.request.project;
  // The middle dot is U+00B7.
  const std::vector<std::string> titles = {project, "项目专属 · TRAE 宝 " + project,
                                           "Project-specific · TRAE Bot " + project};
  auto shows = [&](const Reading& header) {
    bool titled = false;
    for (const auto& entry : header.entries) titled = titled || entry.labelled(titles);
    return titled && (!byIdentity || carriesProjectIdentity(client, header));
  };
  // Every details button counts, so the whole page is looked at; the header around each one is
  // looked at in the same reading when it holds the header whole (a reading cut short may end
  // inside it, before the title).
  for (size_t i = 0; i < page.entries.size(); ++i) {
    const Read& r = page.entries[i];
    if (r.role != "AXButton" || !r.labelled(kDetailsLabels)) continue;
    if (auto header = parentIn(page, i); header && wholeIn(page, *header)) {
      if (shows(subtree(page, *header))) return true;
      continue;
    }
    auto header = parent(r.element);
    if (header && shows(readTree(*header))) return true;
  }
  return false;
}

void openTraeProject(Client& client) {
  const std::string& project = client.request.project;
  platform::Platform& desktop = client.desktop;
  // The entry and the page are looked at in what finding the scope read.
  const Element scope = namedScope(client);
  auto entry = controlIn(scopeReading(client, scope), entryTexts(project));
  if (!entry) fail("未找到这个项目的 TRAE 宝入口。");
  const Reading page = pageReading(client);
  if (showingProjectIn(client, page)) {
    // Another project of the name shows the same title: the page open may be that one's, and
    // only a header that carries this project's folder or identifier tells.
    if (!client.scopeHasNamesakes || showingProjectIn(client, page, true)) return;
    fail(kSameNameProjects);
  }

  pressTrae(client, *entry);
  auto shown = [&] { return showingProject(client); };
  if (platform::pollUntil(desktop, kPressedTimeout, kSlice, "the project's page after the press",
                          shown))
    return;

  // TRAE sometimes ignores the press; Space on the focused entry is the second try.
  const Element again = namedScope(client);
  entry = controlIn(scopeReading(client, again), entryTexts(project));
  if (!entry) fail(kNoEntryButton);
  client.forgetReadings();
  if (platform::setAttribute(*entry, "AXFocused", true) != platform::kAXErrorSuccess)
    fail(kNoEntryButton);
  bool focused =
      platform::pollUntil(desktop, kEntryFocusTimeout, kSlice, "the project's entry focused",
                          [&] { return truth(*entry, "AXFocused") == true; });
  if (!focused) fail(kNoEntryButton);
  assertFront(client);
  platform::pressKey(desktop, {platform::kKeySpace}, client.app.pid);
  if (!platform::pollUntil(desktop, kSpaceTimeout, kSlice, "the project's page after Space", shown))
    fail("尚未确认 TRAE Agent 已选中这个项目。");
}

}  // namespace courier
