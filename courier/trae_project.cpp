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

// The folder manager or the project details dialog is open, as a walk of the page shows.
bool dialogIn(const WalkRecord& page) {
  for (const auto& entry : page.entries)
    if (entry.labelled(kFolderManagerLabels) || entry.classContains(kProjectEditorClass))
      return true;
  return false;
}

// The sidebar is shown in a walk of the page: some element's class list holds the group class,
// or else the new-project control exists.
bool sidebarIn(Look& look, const Element& area, const WalkRecord& page) {
  for (const auto& entry : page.entries)
    if (entry.hasExactly(kGroupClass)) return true;
  return newProjectControl(look, area).has_value();
}

bool isNameField(const Entry& entry) {
  return entry.role == "AXTextField" && entry.labelled(kNameFieldLabels);
}

bool isFormHeading(const Entry& entry) {
  return entry.role == "AXStaticText" && entry.labelled(kFormHeadingLabels);
}

// The open form: its container and the name field it was recognised by.
struct Form {
  Element container;
  Element field;
};

// The form around the heading: the nearest of the heading's ancestors (itself first, web areas
// passed over) that holds a name field, the first in its walk. What the page's walk read of
// them is not read again.
std::optional<Form> formAround(Look& look, const Element& heading) {
  std::optional<Element> field;
  auto container = climb(look, heading, [&](const Element& element) {
    const Entry entry = entryOf(look, element);
    if (entry.role == "AXWebArea") return false;
    if (isLeafRole(entry.role)) {
      if (isNameField(entry)) field = element;
      return field.has_value();
    }
    field = firstWhere(look, element, isNameField);
    return field.has_value();
  });
  if (!container) return std::nullopt;
  return Form{*container, *field};
}

// The form around the first heading of the page; none when no form is open.
std::optional<Form> projectForm(Client& client) {
  auto area = web(client);
  if (!area) return std::nullopt;
  // Only the first heading counts, so the walk stops there.
  auto heading = firstWhere(client.look, *area, isFormHeading);
  if (!heading) return std::nullopt;
  return formAround(client.look, *heading);
}

bool readsTrue(const Element& element, const std::string& attribute) {
  return platform::readTruth(element, attribute) == true;
}

// The form shows exactly the request's folder and name, and its create button may be pressed;
// answers that button.
std::optional<Element> confirmedCreateButton(Client& client, const Element& form) {
  const std::vector<std::string> folders = folderTexts(client.look, form);
  if (folders.size() != 1 || folders.front().rfind('/', 0) != 0) return std::nullopt;
  if (comparableFolder(folders.front()) != comparableFolder(client.request.root))
    return std::nullopt;

  const auto named = firstWhere(client.look, form, [&](const Entry& entry) {
    return entry.role == "AXTextField" && entry.text("AXValue") == client.request.project;
  });
  if (!named) return std::nullopt;

  auto create = firstControl(client.look, form, kCreateLabels);
  if (!create || !readsTrue(*create, "AXEnabled")) return std::nullopt;
  return create;
}

}  // namespace

std::vector<std::string> folderTexts(Look& look, const Element& part) {
  std::vector<std::string> out;
  auto showsPath = [](const Entry& entry) { return entry.classContains(kFolderPathClass); };
  for (const Entry& entry : walkRecord(look, part).entries)
    if (entry.role == "AXStaticText" && firstInAncestry(look, entry.element, showsPath))
      out.push_back(entry.label());
  return out;
}

std::string comparableFolder(const std::string& path) {
  return platform::standardizePath(platform::canonicalPath(path).value_or(path));
}

WalkRecord showTraeSidebar(Client& client) {
  auto area = web(client);
  if (!area) return {};
  // The show button is the first control so labelled, so its walk stops there. Without one the
  // walk has gone over the whole page, and that walk is the page as it is.
  WalkRecord page = walkRecord(client.look, *area, [](const Entry& entry) {
    return isControlLabelled(entry, kShowSidebarLabels);
  });
  if (!page.stopped) return page;
  pressTrae(client, page.entries.back().element);
  // Each pass walks the whole page, so the walk that shows the sidebar is also the page the
  // caller goes on with.
  auto shown = waitFor(client, kSidebarTimeout, "TRAE's project sidebar",
                       [&]() -> std::optional<WalkRecord> {
                         auto now = web(client);
                         if (!now) return std::nullopt;
                         WalkRecord record = walkRecord(client.look, *now);
                         if (!sidebarIn(client.look, *now, record)) return std::nullopt;
                         return record;
                       });
  if (!shown) fail("TRAE Agent 的项目侧栏尚未打开。");
  return std::move(*shown);
}

std::optional<Element> newProjectControl(Look& look, const Element& area) {
  return firstControl(look, area, kNewProjectLabels);
}

std::optional<Element> traeProjectForm(Client& client) {
  auto form = projectForm(client);
  if (!form) return std::nullopt;
  return form->container;
}

void prepareTraeProject(Client& client) {
  // The checks for an open form or dialog and the search for the new-project control look at
  // one look at the page: nothing is pressed between them. When the sidebar had to be opened,
  // it is the look that showed it. The checks need the whole page: no form and no dialog may be
  // open anywhere on it.
  const WalkRecord page = showTraeSidebar(client);
  if (projectForm(client)) fail(kFormAlreadyOpen);
  if (dialogIn(page)) fail(kFormAlreadyOpen);

  auto area = web(client);
  auto newProject = area ? newProjectControl(client.look, *area) : std::nullopt;
  if (!newProject) fail("未找到 TRAE Agent 侧栏的「新建项目」。");
  pressTrae(client, *newProject);

  auto entry = waitFor(client, kNewProjectMenuTimeout, "the new local project menu item",
                       [&]() -> std::optional<Element> {
                         auto area = web(client);
                         return area ? firstControl(client.look, *area, kNewLocalProjectLabels)
                                     : std::nullopt;
                       });
  if (!entry) fail("TRAE Agent 未显示「新建本地项目」。");
  pressTrae(client, *entry);

  auto form = waitFor(client, kFormTimeout, "TRAE's create-local-project form",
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
  client.newLook();
  platform::setAttribute(field, "AXFocused", true);
  if (platform::setAttribute(field, "AXValue", name) != platform::kAXErrorSuccess)
    fail(kNameRefused);
  if (!waitFor(client, kNameTimeout, "the project name shown in the form field",
               [&] { return platform::readAttribute(field, "AXValue").text() == name; }))
    fail(kNameRefused);

  auto addFolder = firstControl(client.look, form->container, kAddFolderLabels);
  if (!addFolder) fail("未找到 TRAE 的「去添加」按钮。");
  // The open panel TRAE shows now is driven outside this request.
  pressTrae(client, *addFolder);
}

void finishTraeProject(Client& client) {
  auto form =
      waitFor(client, kFormTimeout, "TRAE's new project form", [&] { return projectForm(client); });
  if (!form) fail("未找到 TRAE Agent 的新建项目表单。");

  // One look at the form serves every check and the press, so what is checked is what is
  // pressed.
  auto create = confirmedCreateButton(client, form->container);
  if (!create) fail(kMismatch);
  pressTrae(client, *create);

  // TRAE keeps the form open when it rejects the input, and says why there.
  if (!waitFor(client, kCloseTimeout, "the new project form closed",
               [&] { return !traeProjectForm(client); }))
    fail("TRAE 尚未完成创建，请查看项目表单的提示。");
}

}  // namespace courier
