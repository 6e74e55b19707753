#include "courier/scope.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "courier/page_classes.h"
#include "courier/pointer.h"
#include "courier/step.h"
#include "courier/trae_project.h"
#include "platform/input.h"
#include "platform/polling.h"

namespace courier {

namespace {

constexpr const char* kMoreButtonClass = "task-list-group-more-btn";
constexpr const char* kGroupMenuClass = "task-list-menu";
constexpr const char* kProjectSectionClass = "projectSection";
const std::vector<std::string> kEditLabels = {"编辑项目", "Edit project", "Edit Project"};
const std::vector<std::string> kCloseLabels = {"取消", "Cancel"};

constexpr double kMoreButtonTimeout = 4;
constexpr double kScopeMenuTimeout = 4;
constexpr double kEditorTimeout = 4;
constexpr double kEditorCloseTimeout = 4;

constexpr const char* kNoDetails = "TRAE 未显示项目详情，无法区分同名项目。";

bool isTrae(const Client& client) {
  return client.request.provider == "trae";
}

// A TRAE group names the project when one of its titles reads as the project, its chat or
// "Chat with" form.
bool groupNamesProject(const WalkRecord& group, const std::vector<std::string>& titles) {
  for (const auto& entry : group.entries)
    if (entry.has(kGroupTitleClass) && entry.labelled(titles)) return true;
  return false;
}

// Stage one: the elements that carry the project's name, in page order.
std::vector<Element> candidatesByName(Client& client, const WalkRecord& page) {
  std::vector<Element> out;
  Look& look = client.look;
  auto inProjectSection = [](const Entry& entry) { return entry.has(kProjectSectionClass); };
  const std::string& project = client.request.project;
  const std::vector<std::string> titles = {project, "与 " + project + " 对话",
                                           "Chat with " + project};
  for (const Entry& entry : page.entries) {
    if (isTrae(client)) {
      if (entry.hasExactly(kGroupClass) &&
          groupNamesProject(walkRecord(look, entry.element), titles))
        out.push_back(entry.element);
    } else if (entry.role == "AXButton" && entry.labelled({project}) &&
               firstInAncestry(look, entry.element, inProjectSection)) {
      out.push_back(entry.element);
    }
  }
  return out;
}

// Stage two: some element of the candidate carries the project's folder or identifier. An
// empty text is no identity: it would equal every attribute the element lacks.
bool carriesIdentity(const WalkRecord& below, const std::vector<std::string>& identities) {
  for (const auto& entry : below.entries)
    for (const char* attribute : {"AXHelp", "AXDescription", "AXIdentifier", "AXDOMIdentifier"}) {
      const std::string value = entry.text(attribute);
      if (!value.empty() &&
          std::find(identities.begin(), identities.end(), value) != identities.end())
        return true;
    }
  return false;
}

std::vector<std::string> identitiesOf(const Client& client) {
  std::vector<std::string> identities;
  for (const auto& identity :
       {client.request.root, client.request.projectId, identifierTail(client.request.projectId)})
    if (!identity.empty()) identities.push_back(identity);
  return identities;
}

// The confirmed candidates.
std::vector<Element> confirmedByIdentity(Client& client, const std::vector<Element>& candidates) {
  std::vector<Element> out;
  for (const Element& candidate : candidates)
    if (carriesProjectIdentity(client, walkRecord(client.look, candidate)))
      out.push_back(candidate);
  return out;
}

// Closes the details dialog by its cancel control, or by Escape when it has none, and waits
// until it is gone.
void closeDetails(Client& client, const Element& dialog) {
  if (auto cancel = firstControl(client.look, dialog, kCloseLabels)) {
    click(client, cancel);
  } else {
    client.newLook();
    assertFront(client);
    platform::pressKey(client.desktop, {platform::kKeyEscape}, client.app.pid);
  }
  if (!waitFor(client, kEditorCloseTimeout, "TRAE's project details closed",
               [&] { return !editor(client); }))
    fail("请关闭 TRAE 项目详情后重试。");
}

// Stage three, for one TRAE candidate: opens its details from the group menu, reads the folder
// they show, and closes them again. Answers whether the folder is the request's; none when the
// group shows no "more" button, so the candidate cannot be examined.
std::optional<bool> detailsShowRoot(Client& client, const Element& candidate,
                                    const std::string& rootFolder) {
  hoverTraeRow(client, candidate);
  auto more = waitFor(client, kMoreButtonTimeout, "the project row's more button", [&] {
    return firstWhere(client.look, candidate,
                      [](const Entry& entry) { return entry.has(kMoreButtonClass); });
  });
  if (!more) return std::nullopt;
  click(client, more);

  auto menu =
      waitFor(client, kScopeMenuTimeout, "the project row's menu", [&]() -> std::optional<Element> {
        auto area = web(client);
        if (!area) return std::nullopt;
        return firstWhere(client.look, *area,
                          [](const Entry& entry) { return entry.hasExactly(kGroupMenuClass); });
      });
  if (!menu) fail(kNoDetails);
  auto edit = firstWhere(client.look, *menu, [](const Entry& entry) {
    return entry.role == "AXStaticText" && entry.labelled(kEditLabels);
  });
  if (!edit) fail(kNoDetails);
  click(client, edit);

  auto dialog = waitFor(client, kEditorTimeout, "TRAE's project details dialog",
                        [&] { return editor(client); });
  if (!dialog) fail("未能读取 TRAE 的项目详情。");
  bool shown = false;
  for (const auto& folder : folderTexts(client.look, *dialog))
    if (folder.starts_with("/") && comparableFolder(folder) == rootFolder) shown = true;
  closeDetails(client, *dialog);
  return shown;
}

}  // namespace

std::string identifierTail(const std::string& projectId) {
  std::string tail;
  size_t start = 0;
  while (start <= projectId.size()) {
    size_t end = projectId.find(':', start);
    if (end == std::string::npos) end = projectId.size();
    if (end > start) tail = projectId.substr(start, end - start);
    start = end + 1;
  }
  return tail;
}

std::vector<Element> projectsNamed(Client& client) {
  auto area = web(client);
  return area ? candidatesByName(client, walkRecord(client.look, *area)) : std::vector<Element>{};
}

bool carriesProjectIdentity(const Client& client, const WalkRecord& record) {
  return carriesIdentity(record, identitiesOf(client));
}

std::optional<Element> editor(Client& client) {
  auto area = web(client);
  if (!area) return std::nullopt;
  return firstWhere(client.look, *area,
                    [](const Entry& entry) { return entry.classContains(kProjectEditorClass); });
}

Element namedScope(Client& client) {
  // One walk of the whole page serves the name and identity checks (the project must be the
  // only one so named, so no search may stop early); in TRAE the one that showing the sidebar
  // made.
  WalkRecord page;
  if (isTrae(client))
    page = showTraeSidebar(client);
  else if (auto area = web(client))
    page = walkRecord(client.look, *area);
  // A project hidden by a read that failed could be the one asked for, or its namesake.
  if (page.entries.empty() || anyFailed(page)) fail(kPageUnreadable);

  const std::vector<Element> candidates = candidatesByName(client, page);
  client.scopeHasNamesakes = candidates.size() >= 2;
  if (candidates.size() == 1) return candidates.front();

  const std::vector<Element> confirmed = confirmedByIdentity(client, candidates);
  if (confirmed.size() == 1) return confirmed.front();

  // Opening each project's details is the last resort, and never taken on the way to opening
  // a session or a project.
  const std::string& action = client.request.action;
  if (isTrae(client) && candidates.size() >= 2 && action != "open" && action != "openProject") {
    if (editor(client)) fail("请先完成 TRAE 中正在编辑的项目。");
    const std::string rootFolder = comparableFolder(client.request.root);
    for (const auto& candidate : candidates)
      if (detailsShowRoot(client, candidate, rootFolder).value_or(false)) return candidate;
  }

  if (candidates.empty()) fail("未在客户端侧栏找到当前项目。");
  fail(kSameNameProjects);
}

}  // namespace courier
