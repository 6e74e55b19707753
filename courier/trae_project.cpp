#include "courier/trae_project.h"

#include <vector>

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

constexpr const char* kSidebarGroupClass = "task-list-group";
constexpr const char* kDetailsDialogClass = "projectEditorModal";
constexpr const char* kFolderPathClass = "projectEditorFolderPath";

constexpr double kSidebarTimeout = 4;
constexpr double kMenuTimeout = 4;
constexpr double kFormTimeout = 4;
constexpr double kNameTimeout = 4;
constexpr double kCloseTimeout = 8;

constexpr const char* kFormAlreadyOpen = "TRAE Agent 已有项目表单，请先完成或取消，再重试。";
constexpr const char* kNameRefused = "TRAE 未接收项目名称。";
constexpr const char* kMismatch = "TRAE 项目表单中的名称或文件夹不符，已停止创建。";

bool sidebarShown(Client& client) {
  auto list = page(client);
  for (const auto& element : list)
    if (hasExactly(element, kSidebarGroupClass)) return true;
  return controlLabelled(list, kNewProjectLabels).has_value();
}

// The folder manager or the project details dialog is open.
bool projectDialogOpen(Client& client) {
  for (const auto& element : page(client))
    if (match(element, kFolderManagerLabels) || classContains(element, kDetailsDialogClass))
      return true;
  return false;
}

// The first text field labelled as the name field.
std::optional<Element> nameField(const Element& form) {
  std::optional<Element> found;
  walk(form, [&](const Element& element, const std::string& elementRole) {
    if (elementRole == "AXTextField" && match(element, kNameFieldLabels)) found = element;
    return found.has_value();
  });
  return found;
}

bool readsTrue(const Element& element, const std::string& attribute) {
  return platform::readTruth(element, attribute) == true;
}

// The form shows exactly the request's folder and name, and its create button may be pressed;
// answers that button.
std::optional<Element> confirmedCreateButton(const Client& client,
                                             const std::vector<Element>& formNodes) {
  auto folders = folderTexts(formNodes);
  if (folders.size() != 1 || folders.front().rfind('/', 0) != 0) return std::nullopt;
  if (comparableFolder(folders.front()) != comparableFolder(client.request.root))
    return std::nullopt;

  bool named = false;
  for (const auto& element : formNodes) {
    if (role(element) == "AXTextField" && text(element, "AXValue") == client.request.project) {
      named = true;
      break;
    }
  }
  if (!named) return std::nullopt;

  auto create = controlLabelled(formNodes, kCreateLabels);
  if (!create || !readsTrue(*create, "AXEnabled")) return std::nullopt;
  return create;
}

}  // namespace

std::vector<std::string> folderTexts(const std::vector<Element>& list) {
  std::vector<std::string> out;
  for (const auto& element : list) {
    if (role(element) != "AXStaticText") continue;
    for (const auto& entry : ancestry(element)) {
      if (classContains(entry, kFolderPathClass)) {
        out.push_back(label(element));
        break;
      }
    }
  }
  return out;
}

std::string comparableFolder(const std::string& path) {
  return platform::standardizePath(platform::canonicalPath(path).value_or(path));
}

std::optional<Reading> showTraeSidebar(Client& client) {
  auto area = web(client);
  Reading shown = area ? readTree(*area) : Reading{};
  std::optional<Element> show;
  for (const auto& r : shown.entries) {
    if (isActionableRole(r.role) && r.labelled(kShowSidebarLabels)) {
      show = r.element;
      break;
    }
  }
  if (!show) return shown;
  pressTrae(client, *show);
  if (!platform::pollUntil(client.desktop, kSidebarTimeout, kSlice,
                           [&] { return sidebarShown(client); }))
    fail("TRAE Agent 的项目侧栏尚未打开。");
  return std::nullopt;
}

std::optional<Element> traeProjectForm(Client& client) {
  auto area = web(client);
  if (!area) return std::nullopt;
  // Only the first heading counts, so the walk stops there.
  std::optional<Element> heading;
  walk(*area, [&](const Element& element, const std::string& elementRole) {
    if (elementRole == "AXStaticText" && match(element, kFormHeadingLabels)) heading = element;
    return heading.has_value();
  });
  if (!heading) return std::nullopt;

  for (const auto& entry : ancestry(heading)) {
    if (role(entry) == "AXWebArea") continue;
    if (nameField(entry)) return entry;
  }
  return std::nullopt;
}

void prepareTraeProject(Client& client) {
  platform::Platform& desktop = client.desktop;
  showTraeSidebar(client);
  if (traeProjectForm(client)) fail(kFormAlreadyOpen);
  if (projectDialogOpen(client)) fail(kFormAlreadyOpen);

  auto newProject = controlLabelled(page(client), kNewProjectLabels);
  if (!newProject) fail("未找到 TRAE Agent 侧栏的「新建项目」。");
  pressTrae(client, *newProject);

  auto entry = platform::pollUntil(desktop, kMenuTimeout, kSlice, [&] {
    return controlLabelled(page(client), kNewLocalProjectLabels);
  });
  if (!entry) fail("TRAE Agent 未显示「新建本地项目」。");
  pressTrae(client, *entry);

  auto form =
      platform::pollUntil(desktop, kFormTimeout, kSlice, [&] { return traeProjectForm(client); });
  if (!form) fail("未找到 TRAE Agent 的「创建本地项目」表单。");

  // The name goes into the field the form was recognised by. The form is the nearest
  // container of the first heading that holds one, so when a text reading like the heading
  // comes before the real form it is a wider container, and its first text field may be
  // another one (a search field). A name already in the field (an earlier attempt, the user's
  // own) is never overwritten.
  auto field = nameField(*form);
  if (!field || !text(*field, "AXValue").empty()) fail("TRAE 项目名称已有内容，请在客户端核对。");

  const std::string& name = client.request.project;
  platform::setAttribute(*field, "AXFocused", true);
  if (platform::setAttribute(*field, "AXValue", name) != platform::kAXErrorSuccess)
    fail(kNameRefused);
  if (!platform::pollUntil(desktop, kNameTimeout, kSlice,
                           [&] { return text(*field, "AXValue") == name; }))
    fail(kNameRefused);

  auto addFolder = controlLabelled(nodes(*form), kAddFolderLabels);
  if (!addFolder) fail("未找到 TRAE 的「去添加」按钮。");
  // The open panel TRAE shows now is driven outside this request.
  pressTrae(client, *addFolder);
}

void finishTraeProject(Client& client) {
  auto form = platform::pollUntil(client.desktop, kFormTimeout, kSlice,
                                  [&] { return traeProjectForm(client); });
  if (!form) fail("未找到 TRAE Agent 的新建项目表单。");

  // One reading of the form serves every check and the press, so what is checked is what is
  // pressed.
  auto create = confirmedCreateButton(client, nodes(*form));
  if (!create) fail(kMismatch);
  pressTrae(client, *create);

  // TRAE keeps the form open when it rejects the input, and says why there.
  if (!platform::pollUntil(client.desktop, kCloseTimeout, kSlice,
                           [&] { return !traeProjectForm(client); }))
    fail("TRAE 尚未完成创建，请查看项目表单的提示。");
}

}  // namespace courier
