#include "enlister/prepare.h"

#include "enlister/projects.h"
#include "enlister/search.h"
#include "enlister/step_error.h"
#include "enlister/wait.h"
#include "platform/text.h"

namespace enlister {

namespace {

constexpr const char* kComposerPlaceholder = "@调用连接/技能，添加文件";

// Time-outs, in seconds.
constexpr double kModeSwitchTimeout = 5;
constexpr double kLocalBoxTimeout = 4;
constexpr double kLocalModeTimeout = 3;
constexpr double kMenuItemTimeout = 3;
constexpr double kOpenPanelTimeout = 12;

std::optional<platform::WalkNode> localBox(const Element& window) {
  return labelled(window, kLocalBox.role, kLocalBox.label);
}

// Text without blank characters at either end: white space, line breaks, and the zero-width
// characters editors leave in an empty field.
std::string unblanked(const platform::Answer& answer) {
  auto shown = answer.text();
  return shown ? platform::trim(*shown, U"\uFEFF\u200B") : std::string();
}

bool holdsDraft(const platform::WalkNode& node) {
  if (node.role != "AXTextArea") return false;
  std::string value = unblanked(node.row["AXValue"]);
  return !value.empty() && value != unblanked(node.row["AXPlaceholderValue"]) &&
         value != kComposerPlaceholder;
}

// What one walk of the main window saw, at one moment: whether a composer holds a draft, and
// the first of each control the steps up to the new-project press look for first. Each is what
// its own search would have found then, as the searches examine the same elements in the same
// order.
struct FirstLook {
  bool draft = false;
  std::optional<platform::WalkNode> modeSwitch, localBox, cloudBox, newProject;
};

FirstLook firstLook(const Element& window) {
  auto found = findEach(window, {holdsDraft, isLabelled(kModeSwitch.role, kModeSwitch.label),
                                 isLabelled(kLocalBox.role, kLocalBox.label),
                                 isLabelled(kCloudBox.role, kCloudBox.label),
                                 isLabelled(kNewProject.role, kNewProject.label)});
  return {found[0].has_value(), found[1], found[2], found[3], found[4]};
}

bool isOff(const std::optional<platform::WalkNode>& checkBox) {
  return checkBox && checkBox->row["AXValue"].bridgedTruth() == false;
}

bool openPanelFocused(const Element& app) {
  auto focused = platform::readElement(app, "AXFocusedWindow");
  return focused && platform::readText(*focused, "AXIdentifier") == kOpenPanel;
}

}  // namespace

void prepare(const Element& app, const Element& window, const Client& client,
             const std::string& name) {
  platform::Platform& desktop = client.desktop;
  if (openPanelFocused(app)) fail("千问已有一个目录选择窗口。请先完成或取消，再重试。");
  // Stopping at the search limit finds no draft; it is not a failure.
  const FirstLook first = firstLook(window);
  if (first.draft) fail("请先保存千问中尚未发送的草稿，再添加项目。");

  auto modeSwitch = waitFrom(desktop, kModeSwitchTimeout, first.modeSwitch,
                             [&] { return labelled(window, kModeSwitch.role, kModeSwitch.label); });
  if (!modeSwitch) fail("请在千问打开主窗口，并展开侧栏。");
  // The first look stands as long as it found the switch and nothing has been pressed since.
  bool asFirstSeen = first.modeSwitch.has_value();
  auto local = asFirstSeen ? first.localBox : localBox(window);
  if (!local) {
    asFirstSeen = false;
    press(modeSwitch->element, client);
    local =
        waitFor(desktop, kLocalBoxTimeout, "the local mode box", [&] { return localBox(window); });
    if (!local) fail("千问 Go! 没有显示本地模式。");
  }
  if (local->row["AXValue"].bridgedTruth() != true) {
    asFirstSeen = false;
    press(local->element, client);
  }

  // Local mode shown: the local check box on and the cloud one off. It yields the first
  // new-project button, found by the same walk (none when there is none).
  using Shown = std::optional<std::optional<Element>>;
  auto localModeShown = [&]() -> Shown {
    if (platform::readAttribute(local->element, "AXValue").bridgedTruth() != true)
      return std::nullopt;
    auto seen = newProjectPast(window, "云端", false);
    if (!seen.asAsked) return std::nullopt;
    return seen.newProject;
  };
  std::optional<ProjectList> list;
  if (asFirstSeen && isOff(first.cloudBox)) {
    // Local mode was on at the first look, which found the new-project button as well.
    list =
        projectListOf(first.newProject ? std::optional(first.newProject->element) : std::nullopt);
  } else {
    // Untouched, the first look was this wait's first evaluation, and it did not hold.
    Shown shown =
        asFirstSeen ? waitFrom(desktop, kLocalModeTimeout, Shown(), localModeShown)
                    : waitFor(desktop, kLocalModeTimeout, "the local project list", localModeShown);
    if (!shown) fail("未能确认千问已经切换到本地项目。");
    list = projectListOf(*shown);
  }
  if (!list) fail("未能确认千问已经切换到本地项目。");

  if (hasProject(*list, name)) fail("千问本地已有同名项目「" + name + "」。请先核对该项目的目录。");

  press(list->newProject, client);
  auto item = waitFor(desktop, kMenuItemTimeout, "the menu item \"从本地目录选择\"", [&] {
    return labelled(window, kLocalFolderItem.role, kLocalFolderItem.label);
  });
  if (!item) fail("千问未显示「从本地目录选择」菜单。");
  clickMenu(item->element, client);

  if (!waitFor(desktop, kOpenPanelTimeout, "the open panel focused",
               [&] { return openPanelFocused(app); }))
    fail("千问没有打开本地文件夹选择窗口。");
}

}  // namespace enlister
