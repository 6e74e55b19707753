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
bool groupNamesProject(const Reading& group, const std::vector<std::string>& titles) {
  for (const auto& r : group.entries)
    if (r.has(kGroupTitleClass) && r.labelled(titles)) return true;
  return false;
}

// A candidate: its element and the reading of its subtree.
struct Candidate {
  Element element;
  Reading below;
};

// Stage one: the elements that carry the project's name, in page order.
std::vector<Candidate> candidatesByName(const Client& client, const Reading& page) {
  std::vector<Candidate> out;
  ClassInAncestry inProjectSection(page, [](const std::vector<std::string>& classes) {
    return listHasClass(classes, kProjectSectionClass);
  });
  const std::string& project = client.request.project;
  const std::vector<std::string> titles = {project, "与 " + project + " 对话",
                                           "Chat with " + project};
  for (size_t i = 0; i < page.entries.size(); ++i) {
    const Read& r = page.entries[i];
    if (isTrae(client)) {
      if (!r.hasExactly(kGroupClass)) continue;
      Reading group = subtree(page, i);
      if (groupNamesProject(group, titles)) out.push_back({r.element, std::move(group)});
    } else if (r.role == "AXButton" && r.labelled({project}) && inProjectSection(i)) {
      out.push_back({r.element, subtree(page, i)});
    }
  }
  return out;
}

// Stage two: some element of the candidate carries the project's folder or identifier. An
// empty text is no identity: it would equal every attribute the element lacks.
bool carriesIdentity(const Reading& below, const std::vector<std::string>& identities) {
  for (const auto& r : below.entries)
    for (const auto* value : {&r.help, &r.description, &r.identifier, &r.domIdentifier})
      if (!value->empty() &&
          std::find(identities.begin(), identities.end(), *value) != identities.end())
        return true;
  return false;
}

std::vector<std::string> identitiesOf(const Client& client) {
  std::vector<std::string> identities;
  for (const auto& identity :
       {client.request.root, client.request.projectId, identifierTail(client.request.projectId)})
    if (!identity.empty()) identities.push_back(identity);
  return identities;
}

// The indices of the confirmed candidates.
std::vector<size_t> confirmedByIdentity(const Client& client,
                                        const std::vector<Candidate>& candidates) {
  const std::vector<std::string> identities = identitiesOf(client);
  std::vector<size_t> out;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (carriesIdentity(candidates[i].below, identities)) out.push_back(i);
  return out;
}

// The first element of a walk from `root` that `test` accepts, each element read once.
std::optional<Element> firstRead(const Element& root,
                                 const std::function<bool(const Read&)>& test) {
  std::optional<Element> found;
  walkRead(root, [&](const Read& r) {
    if (test(r)) found = r.element;
    return found.has_value();
  });
  return found;
}

// Closes the details dialog by its cancel control, or by Escape when it has none, and waits
// until it is gone.
void closeDetails(Client& client, const Element& dialog) {
  if (auto cancel = firstControl(dialog, kCloseLabels)) {
    click(client, cancel);
  } else {
    client.forgetReadings();
    assertFront(client);
    platform::pressKey(client.desktop, {platform::kKeyEscape}, client.app.pid);
  }
  if (!platform::pollUntil(client.desktop, kEditorCloseTimeout, kSlice,
                           "TRAE's project details closed", [&] { return !editor(client); }))
    fail("请关闭 TRAE 项目详情后重试。");
}

// Stage three, for one TRAE candidate: opens its details from the group menu, reads the folder
// they show, and closes them again. Answers whether the folder is the request's; none when the
// group shows no "more" button, so the candidate cannot be examined.
std::optional<bool> detailsShowRoot(Client& client, const Element& candidate,
                                    const std::string& rootFolder) {
  hoverTraeRow(client, candidate);
  auto more = platform::pollUntil(
      client.desktop, kMoreButtonTimeout, kSlice, "the project row's more button",
      [&] { return firstRead(candidate, [](const Read& r) { return r.has(kMoreButtonClass); }); });
  if (!more) return std::nullopt;
  click(client, more);

  auto menu = platform::pollUntil(
      client.desktop, kScopeMenuTimeout, kSlice, "the project row's menu",
      [&]() -> std::optional<Element> {
        auto area = web(client);
        if (!area) return std::nullopt;
        return firstRead(*area, [](const Read& r) { return r.hasExactly(kGroupMenuClass); });
      });
  if (!menu) fail(kNoDetails);
  auto edit = firstRead(
      *menu, [](const Read& r) { return r.role == "AXStaticText" && r.labelled(kEditLabels); });
  if (!edit) fail(kNoDetails);
  click(client, edit);

  auto dialog =
      platform::pollUntil(client.desktop, kEditorTimeout, kSlice, "TRAE's project details dialog",
                          [&] { return editor(client); });
  if (!dialog) fail("未能读取 TRAE 的项目详情。");
  bool shown = false;
  for (const auto& folder : folderTexts(readTree(*dialog)))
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

std::vector<Element> projectsNamed(const Client& client, const Reading& page) {
  std::vector<Element> out;
  for (const auto& candidate : candidatesByName(client, page)) out.push_back(candidate.element);
  return out;
}

size_t projectsNamedIn(const Client& client, const Reading& page) {
  return projectsNamed(client, page).size();
}

bool carriesProjectIdentity(const Client& client, const Reading& reading) {
  return carriesIdentity(reading, identitiesOf(client));
}

Reading scopeReading(Client& client, const Element& scope) {
  auto kept = std::exchange(client.scopeReading, std::nullopt);
  if (kept && !kept->entries.empty() && kept->entries.front().element == scope)
    return std::move(*kept);
  return readTree(scope);
}

Reading pageReading(Client& client) {
  if (auto kept = std::exchange(client.pageReading, std::nullopt)) return std::move(*kept);
  auto area = web(client);
  return area ? readTree(*area) : Reading{};
}

std::optional<Element> editor(Client& client) {
  auto area = web(client);
  if (!area) return std::nullopt;
  return firstRead(*area, [](const Read& r) { return r.classContains(kProjectEditorClass); });
}

Element namedScope(Client& client) {
  client.scopeReading.reset();
  // One reading of the whole page serves the name and identity checks (the project must be the
  // only one so named, so no search may stop early): the one the caller has just taken, else a
  // fresh one; in TRAE the one that showing the sidebar took.
  std::optional<Reading> page = isTrae(client) ? showTraeSidebar(client) : pageReading(client);
  // A project hidden by a read that failed could be the one asked for, or its namesake.
  if (page->entries.empty() || anyFailed(*page)) fail(kPageUnreadable);

  std::vector<Candidate> candidates = candidatesByName(client, *page);
  client.scopeHasNamesakes = candidates.size() >= 2;
  // Nothing has acted while the scope was found by name or identity: what was read of it and of
  // the page is what the next search would read.
  auto found = [&](Candidate& candidate) {
    client.scopeReading = std::move(candidate.below);
    client.pageReading = std::move(*page);
    return candidate.element;
  };
  if (candidates.size() == 1) return found(candidates.front());

  const std::vector<size_t> confirmed = confirmedByIdentity(client, candidates);
  if (confirmed.size() == 1) return found(candidates[confirmed.front()]);

  // Opening each project's details is the last resort, and never taken on the way to opening
  // a session or a project.
  const std::string& action = client.request.action;
  if (isTrae(client) && candidates.size() >= 2 && action != "open" && action != "openProject") {
    if (editor(client)) fail("请先完成 TRAE 中正在编辑的项目。");
    const std::string rootFolder = comparableFolder(client.request.root);
    for (const auto& candidate : candidates)
      if (detailsShowRoot(client, candidate.element, rootFolder).value_or(false))
        return candidate.element;
  }

  if (candidates.empty()) fail("未在客户端侧栏找到当前项目。");
  fail(kSameNameProjects);
}

}  // namespace courier
