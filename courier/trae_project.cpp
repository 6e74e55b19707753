#include "courier/trae_project.h"

#include <utility>
#include <vector>

#include "courier/page_classes.h"
#include "courier/pointer.h"
#include "courier/step.h"
#include "platform/bundle.h"
#include "platform/polling.h"

namespace courier {

namespace {

const std::vector<std::string> kShowSidebarLabels = {"显示任务栏", "Show task sidebar",
                                                     "Show task list"};
const std::vector<std::string> kNewProjectLabels = {"新建项目", "New project", "New Project"};
const std::vector<std::string> kNewLocalProjectLabels = {
    "新建本地项目", "New local project", "New Local Project", "Create local project"};
const std::vector<std::string> kFormHeadingLabels = {"创建本地项目", "Create local project"};
const std::vector<std::string> kNameFieldLabels = {"名称", "Name"};
const std::vector<std::string> kAddFolderLabels = {"去添加", "添加文件夹", "Add folders",
                                                   "Add Folders"};
const std::vector<std::string> kCreateLabels = {"创建项目", "Create project", "Create Project"};
const std::vector<std::string> kFolderManagerLabels = {"管理项目文件夹", "Manage project folders"};

constexpr const char* kFolderPathClass = "projectEditorFolderPath";

constexpr double kSidebarTimeout = 4;
constexpr double kNewProjectMenuTimeout = 4;
constexpr double kFormTimeout = 4;
constexpr double kNameTimeout = 4;
constexpr double kCloseTimeout = 8;

constexpr const char* kFormAlreadyOpen = "TRAE Agent 已有项目表单，请先完成或取消，再重试。";
constexpr const char* kNameRefused = "TRAE 未接收项目名称。";
constexpr const char* kMismatch = "TRAE 项目表单中的名称或文件夹不符，已停止创建。";

// The folder manager or the project details dialog is open, as a reading of the page shows.
bool dialogIn(const Reading& page) {
  for (const auto& r : page.entries)
    if (r.labelled(kFolderManagerLabels) || r.classContains(kProjectEditorClass)) return true;
  return false;
}

// The sidebar is shown in a reading of the page: some element's class list holds the group
// class, or else the new-project control exists.
bool sidebarIn(const Reading& page) {
  for (const auto& r : page.entries)
    if (r.hasExactly(kGroupClass)) return true;
  return newProjectControl(page).has_value();
}

bool isNameField(const Read& r) {
  return r.role == "AXTextField" && r.labelled(kNameFieldLabels);
}

// The first text field labelled as the name field.
std::optional<Element> nameField(const Element& form) {
  std::optional<Element> found;
  walkRead(form, [&](const Read& r) {
    if (isNameField(r)) found = r.element;
    return found.has_value();
  });
  return found;
}

// The open form: its container, the name field it was recognised by, and the container's
// subtree when it was read whole on the way.
struct Form {
  Element container;
  Element field;
  std::optional<Reading> reading;
};

// The form around the first heading, the last entry of `page`: the nearest of the heading's
// ancestors (itself first, web areas passed over) that holds a name field. The ancestors are
// taken from the page's reading; each one inside the page is read whole once, so the form's
// reading serves its checks. Above the page (the window may be the form) the search stops at
// the field.
std::optional<Form> formAround(const Reading& page) {
  size_t taken = 0;
  for (std::optional<size_t> at = page.entries.size() - 1; at && taken < kMostAncestors;
       at = parentIn(page, *at), ++taken) {
    const Read& entry = page.entries[*at];
    if (entry.role == "AXWebArea") continue;
    if (isLeafRole(entry.role)) {
      if (isNameField(entry)) return Form{entry.element, entry.element, std::nullopt};
      continue;
    }
    Reading part = readTree(entry.element);
    for (const Read& r : part.entries)
      if (isNameField(r)) return Form{entry.element, r.element, std::move(part)};
  }
  if (page.entries.empty() || taken >= kMostAncestors) return std::nullopt;
  for (const auto& entry :
       platform::ancestry(parent(page.entries.front().element), kMostAncestors - taken)) {
    if (role(entry) == "AXWebArea") continue;
    if (auto field = nameField(entry)) return Form{entry, *field, std::nullopt};
  }
  return std::nullopt;
}

std::optional<Form> projectForm(Client& client) {
  auto area = web(client);
  if (!area) return std::nullopt;
  // Only the first heading counts, so the walk stops there.
  Reading page = readTreeUntil(*area, [](const Read& r) {
    return r.role == "AXStaticText" && r.labelled(kFormHeadingLabels);
  });
  if (!page.stopped) return std::nullopt;
  return formAround(page);
}

// Whether a reading of the whole page shows an open form, told from the reading alone when it
// can: the heading's ancestors inside it and their subtrees are all there. It cannot when the
// reading was cut short, or when no ancestor inside it holds a name field (the form would be
// the window around the page); the form is then looked for afresh.
bool formIn(Client& client, const Reading& page) {
  const auto& entries = page.entries;
  size_t heading = entries.size();
  for (size_t i = 0; i < entries.size() && heading == entries.size(); ++i)
    if (entries[i].role == "AXStaticText" && entries[i].labelled(kFormHeadingLabels)) heading = i;
  if (heading == entries.size()) return false;
  if (!page.complete) return projectForm(client).has_value();
  // The heading's ancestry inside the reading, nearest first: the entries whose subtree holds it.
  size_t seen = 0;
  for (size_t i = heading + 1; i-- > 0;) {
    if (i + page.extent[i] <= heading) continue;
    if (++seen > kMostAncestors) return false;
    if (entries[i].role == "AXWebArea") continue;
    for (size_t j = i; j < i + page.extent[i]; ++j)
      if (isNameField(entries[j])) return true;
  }
  return projectForm(client).has_value();
}

bool readsTrue(const Element& element, const std::string& attribute) {
  return platform::readTruth(element, attribute) == true;
}

// The form shows exactly the request's folder and name, and its create button may be pressed;
// answers that button.
std::optional<Element> confirmedCreateButton(const Client& client, const Reading& form) {
  const std::vector<std::string> folders = folderTexts(form);
  if (folders.size() != 1 || folders.front().rfind('/', 0) != 0) return std::nullopt;
  if (comparableFolder(folders.front()) != comparableFolder(client.request.root))
    return std::nullopt;

  bool named = false;
  for (const auto& r : form.entries) {
    if (r.role == "AXTextField" && r.value == client.request.project) {
      named = true;
      break;
    }
  }
  if (!named) return std::nullopt;

  auto create = controlIn(form, kCreateLabels);
  if (!create || !readsTrue(*create, "AXEnabled")) return std::nullopt;
  return create;
}

}  // namespace

std::vector<std::string> folderTexts(const Reading& part) {
  std::vector<std::string> out;
  ClassInAncestry showsPath(part, [](const std::vector<std::string>& classes) {
    return listContainsClass(classes, kFolderPathClass);
  });
  for (size_t i = 0; i < part.entries.size(); ++i)
    if (part.entries[i].role == "AXStaticText" && showsPath(i))
      out.push_back(part.entries[i].label());
  return out;
}

std::string comparableFolder(const std::string& path) {
  return platform::standardizePath(platform::canonicalPath(path).value_or(path));
}

Reading showTraeSidebar(Client& client) {
  auto isShowButton = [](const Read& r) {
    return isActionableRole(r.role) && r.labelled(kShowSidebarLabels);
  };
  std::optional<Element> show;
  Reading page;
  if (auto kept = std::exchange(client.pageReading, std::nullopt)) {
    // The caller has just read the whole page.
    page = std::move(*kept);
    show = controlIn(page, kShowSidebarLabels);
  } else if (auto area = web(client)) {
    // The show button is the first control so labelled, so its search stops there. Without one
    // the search has read the whole page, and that reading is the page as it is.
    page = readTreeUntil(*area, isShowButton);
    if (page.stopped) show = page.entries.back().element;
  }
  if (!show) return page;
  pressTrae(client, *show);
  // Each pass reads the whole page, so the reading that shows the sidebar is also the page the
  // caller goes on with.
  auto shown = platform::pollUntil(client.desktop, kSidebarTimeout, kSlice,
                                   "TRAE's project sidebar", [&]() -> std::optional<Reading> {
                                     auto now = web(client);
                                     if (!now) return std::nullopt;
                                     Reading reading = readTree(*now);
                                     if (!sidebarIn(reading)) return std::nullopt;
                                     return reading;
                                   });
  if (!shown) fail("TRAE Agent 的项目侧栏尚未打开。");
  return std::move(*shown);
}

std::optional<Element> newProjectControl(const Reading& page) {
  return controlIn(page, kNewProjectLabels);
}

std::optional<Element> traeProjectForm(Client& client) {
  auto form = projectForm(client);
  if (!form) return std::nullopt;
  return form->container;
}

void prepareTraeProject(Client& client) {
  platform::Platform& desktop = client.desktop;
  // The checks for an open form or dialog and the search for the new-project control look at
  // one reading of the page: nothing is pressed between them. When the sidebar had to be
  // opened, that reading is the one that showed it. The checks need the whole page: no form
  // and no dialog may be open anywhere on it.
  const Reading page = showTraeSidebar(client);
  if (formIn(client, page)) fail(kFormAlreadyOpen);
  if (dialogIn(page)) fail(kFormAlreadyOpen);

  auto newProject = newProjectControl(page);
  if (!newProject) fail("未找到 TRAE Agent 侧栏的「新建项目」。");
  pressTrae(client, *newProject);

  auto entry = platform::pollUntil(
      desktop, kNewProjectMenuTimeout, kSlice, "the new local project menu item",
      [&]() -> std::optional<Element> {
        auto area = web(client);
        return area ? firstControl(*area, kNewLocalProjectLabels) : std::nullopt;
      });
  if (!entry) fail("TRAE Agent 未显示「新建本地项目」。");
  pressTrae(client, *entry);

  auto form = platform::pollUntil(desktop, kFormTimeout, kSlice, "TRAE's create-local-project form",
                                  [&] { return projectForm(client); });
  if (!form) fail("未找到 TRAE Agent 的「创建本地项目」表单。");

  // The name goes into the field the form was recognised by. The form is the nearest
  // container of the first heading that holds one, so when a text reading like the heading
  // comes before the real form it is a wider container, and its first text field may be
  // another one (a search field). A name already in the field (an earlier attempt, the user's
  // own) is never overwritten, and neither is one whose value cannot be read.
  const Element field = form->field;
  if (!platform::holdsNoText(field, "AXValue")) fail("TRAE 项目名称已有内容，请在客户端核对。");

  const std::string& name = client.request.project;
  platform::setAttribute(field, "AXFocused", true);
  if (platform::setAttribute(field, "AXValue", name) != platform::kAXErrorSuccess)
    fail(kNameRefused);
  if (!platform::pollUntil(desktop, kNameTimeout, kSlice,
                           "the project name shown in the form field",
                           [&] { return text(field, "AXValue") == name; }))
    fail(kNameRefused);

  auto addFolder = firstControl(form->container, kAddFolderLabels);
  if (!addFolder) fail("未找到 TRAE 的「去添加」按钮。");
  // The open panel TRAE shows now is driven outside this request.
  pressTrae(client, *addFolder);
}

void finishTraeProject(Client& client) {
  auto form = platform::pollUntil(client.desktop, kFormTimeout, kSlice, "TRAE's new project form",
                                  [&] { return projectForm(client); });
  if (!form) fail("未找到 TRAE Agent 的新建项目表单。");

  // One reading of the form serves every check and the press, so what is checked is what is
  // pressed: the one that found it, or one made now.
  auto create =
      confirmedCreateButton(client, form->reading ? *form->reading : readTree(form->container));
  if (!create) fail(kMismatch);
  pressTrae(client, *create);

  // TRAE keeps the form open when it rejects the input, and says why there.
  if (!platform::pollUntil(client.desktop, kCloseTimeout, kSlice, "the new project form closed",
                           [&] { return !traeProjectForm(client); }))
    fail("TRAE 尚未完成创建，请查看项目表单的提示。");
}

}  // namespace courier
