#include "pruner/quiet.h"

#include <algorithm>
#include <memory>

#include "platform/ax.h"
#include "platform/text.h"
#include "pruner/pruner.h"
#include "pruner/removal.h"

namespace pruner {

namespace {

const Labels& kCancelButtons = lasting({"Cancel", "取消"});
constexpr const char* kFocusChanged = "桌面焦点已变化，已停止后台侧栏操作。";
constexpr const char* kMenuChanged = "Codex 的项目菜单已变化。";
constexpr const char* kNoRandomSource = "系统随机数不可用，无法建立后台移除会话。";

bool ended(platform::Platform& desktop, const platform::RunningApp& app) {
  auto now = desktop.application(app.pid);
  return !now || now->terminated;
}

bool hasAction(const Element& element, const char* action) {
  auto names = element.owner->actionNames(element);
  return names.ok() &&
         std::find(names.value.begin(), names.value.end(), action) != names.value.end();
}

// The confirmation among the dialogs: none while there is none; fails on a dialog that is not
// this project's removal that keeps files and chats.
std::optional<Element> quietConfirmation(const QuietRemoval& session, const Overlays& open,
                                         Deadline deadline, Look& look) {
  auto dialog = open.onlyDialog();
  if (!dialog) return std::nullopt;
  if (!underElement(dialog, session.window) ||
      !containsText(*dialog, confirmationTitles(session.name), deadline, &look) ||
      !containsText(*dialog, kSafetySentences, deadline, &look))
    fail("Codex 的确认内容与目标本地项目不符。");
  return dialog;
}

std::optional<Element> quietConfirmation(const QuietRemoval& session, Deadline deadline,
                                         Look& look) {
  return quietConfirmation(session, Overlays{dialogs(session.app, deadline, &look), {}}, deadline,
                           look);
}

void sameProcess(platform::Platform& desktop, const platform::RunningApp& codex,
                 const QuietRemoval& session) {
  if (codex.pid != session.application.pid || ended(desktop, session.application))
    fail("Codex 的原进程已退出。");
}

// The session leaves the table 30 s from now unless commit or cancel took it first.
void keepQuiet(Pruner& pruner, const std::string& token) {
  platform::Platform& desktop = pruner.desktop;
  QuietSessions& sessions = pruner.sessions;
  desktop.runAfter(kQuietLifetime, [&desktop, &sessions, token] {
    if (auto session = sessions.take(token)) cancelQuietUI(desktop, *session);
  });
}

// Runs `step`; a failure first closes what the session opened.
template <class Step>
auto closingOnFailure(platform::Platform& desktop, const QuietRemoval& session, Step&& step) {
  try {
    return step();
  } catch (...) {
    cancelQuietUI(desktop, session);
    throw;
  }
}

}  // namespace

void quietWindow(platform::Platform& desktop, const QuietRemoval& session, Look* look) {
  auto front = desktop.frontmostApplication();
  if (ended(desktop, session.application) || !front || front->pid == session.application.pid ||
      front->pid != session.frontPid)
    fail(kFocusChanged);
  if (session.window.valid() && !contains(windows(session.app, look), session.window))
    fail("Codex 的原项目窗口已关闭。");
}

std::string prepareQuiet(Pruner& pruner, const Element& application,
                         const platform::RunningApp& codex, const Project& project) {
  platform::Platform& desktop = pruner.desktop;
  auto session = std::make_shared<QuietRemoval>();
  QuietRemoval& s = *session;
  s.elements = desktop.holdElements();
  s.application = codex;
  s.app = application;
  s.name = project.name;
  auto frontmost = desktop.frontmostApplication();
  s.frontPid = frontmost ? frontmost->pid : 0;
  if (s.frontPid == 0) fail("无法确认当前前台应用。");
  quietWindow(desktop, s);

  // One search checks that nothing is open and finds the project.
  const Labels actions = actionLabels(project.name);
  Survey seen = survey(application, actions, project.name, after(desktop, 5));
  if (!seen.open.empty()) fail("Codex 已有菜单或对话框，跳过实时侧栏操作。");
  Trigger trigger = locateProject(seen);
  s.trigger = trigger.element;
  s.rowMenu = trigger.rowMenu;
  std::optional<Element> window = shownWindow(s.trigger, seen.windows);
  if (!window || !underElement(s.trigger, window)) fail("无法确认项目所在的 Codex 窗口。");
  s.window = *window;
  verifyExposedId(s.trigger, s.window, project.projectId);
  std::string help = unbroken(readAttribute(s.trigger, "AXHelp")).text().value_or("");
  bool isPath = help.starts_with("/") || help.starts_with("~/") || help.starts_with("file:");
  if (isPath && !showsRoot(help, project.root)) fail("项目行显示的目录与目标项目不一致。");

  std::string token = closingOnFailure(desktop, s, [&] {
    quietWindow(desktop, s);
    if (s.rowMenu) {
      if (!hasAction(s.trigger, "AXShowMenu")) fail("此项目行不能在后台显示操作菜单。");
      platform::AXError shownMenu = platform::performAction(s.trigger, "AXShowMenu");
      if (shownMenu != platform::kAXErrorSuccess && shownMenu != platform::kAXErrorCannotComplete)
        fail("此项目行未能显示操作菜单。");
    } else {
      press(s.trigger);
    }

    Deadline menuDeadline = after(desktop, 3);
    // The search that finds the menu also finds the dialogs: the try the wait ends on is the
    // page the check after it looks at, since nothing was done in between.
    Overlays open;
    Look look;
    auto removeItem =
        waitFor(desktop, "Codex 未显示可核对的项目移除菜单。", "the project menu's remove item",
                menuDeadline, look, [&](Look& look) -> std::optional<Element> {
                  quietWindow(desktop, s, &look);
                  open = overlays(application, menuDeadline, &look);
                  if (open.menus.empty()) return std::nullopt;
                  if (open.menus.size() > 1) fail("Codex 有多个菜单。");
                  const Element menu = open.menus.front();
                  if (!underElement(menu, s.window)) fail("无法核实菜单来自目标项目窗口。");
                  if (s.menu.valid() && !(s.menu == menu)) fail("Codex 项目菜单已更换。");
                  if (!s.rowMenu && pruner::hasLabel(menu, actions, &look)) s.menu = menu;
                  MenuItems items = menuItems(menu, menuDeadline, &look);
                  if (items.finder.empty() || items.edit.empty()) return std::nullopt;
                  s.menu = menu;
                  if (items.remove.empty()) return std::nullopt;
                  if (items.remove.size() > 1) fail("菜单中的移除项目不唯一。");
                  return items.remove.front();
                });

    quietWindow(desktop, s);
    if (open.onlyDialog() || !underElement(removeItem, s.menu)) fail(kMenuChanged);
    if (!(one(open.menus, "菜单已更换。") == s.menu)) fail(kMenuChanged);
    press(removeItem);

    Deadline dialogDeadline = after(desktop, 4);
    auto dialog =
        waitFor(desktop, "Codex 未显示本地项目移除确认框。", "Codex's local project removal dialog",
                dialogDeadline, look, [&](Look& look) {
                  quietWindow(desktop, s, &look);
                  return quietConfirmation(s, dialogDeadline, look);
                });
    s.dialog = *dialog;
    one(buttons(s.dialog, kRemoveItems, dialogDeadline, &look), "移除项目按钮不唯一。");
    // Without the system's random source there is no token to hand out: what was opened closes.
    auto token = platform::randomUuid();
    if (!token) fail(kNoRandomSource);
    return *token;
  });

  pruner.sessions.store(token, session);
  keepQuiet(pruner, token);
  return token;
}

void commitQuiet(Pruner& pruner, const platform::RunningApp& codex, const std::string& token,
                 bool& resultUnknown) {
  platform::Platform& desktop = pruner.desktop;
  auto session = pruner.sessions.take(token);
  if (!session) fail("Codex 的原项目确认已过期。");
  const QuietRemoval& s = *session;
  sameProcess(desktop, codex, s);
  Element button = closingOnFailure(desktop, s, [&] {
    Deadline deadline = after(desktop, 3);
    Look look;
    quietWindow(desktop, s, &look);
    Overlays open = overlays(s.app, deadline, &look);
    if (!sameElement(quietConfirmation(s, open, deadline, look), s.dialog) || !open.menus.empty())
      fail("Codex 原先的项目确认框已变化。");
    Element remove = one(buttons(s.dialog, kRemoveItems, deadline, &look), "项目移除按钮不唯一。");
    quietWindow(desktop, s);
    if (!underElement(remove, s.dialog)) fail("移除按钮已变化。");
    return remove;
  });
  resultUnknown = true;
  press(button);
}

void cancelQuiet(Pruner& pruner, const platform::RunningApp& codex, const std::string& token) {
  auto session = pruner.sessions.take(token);
  if (!session) return;
  sameProcess(pruner.desktop, codex, *session);
  cancelQuietUI(pruner.desktop, *session);
}

void cancelQuietUI(platform::Platform& desktop, const QuietRemoval& s) {
  try {
    Look look;
    quietWindow(desktop, s, &look);
    Deadline deadline = after(desktop, 2);
    if (s.dialog.valid()) {
      if (sameElement(quietConfirmation(s, deadline, look), s.dialog)) {
        auto cancel = buttons(s.dialog, kCancelButtons, deadline, &look);
        if (cancel.size() == 1) press(cancel.front());
      }
      return;
    }
    if (!s.menu.valid()) return;
    Overlays open = overlays(s.app, deadline, &look);
    if (open.onlyDialog()) return;
    if (!(one(open.menus, "菜单已变化。") == s.menu)) return;
    if (!underElement(s.menu, s.window)) return;
    if (hasAction(s.menu, "AXCancel")) {
      platform::performAction(s.menu, "AXCancel");
      return;
    }
    if (s.rowMenu || !underElement(s.trigger, s.window)) return;
    if (unbroken(readAttribute(s.trigger, "AXExpanded", &look)).truth() == true &&
        pruner::hasLabel(s.trigger, actionLabels(s.name), &look))
      press(s.trigger);
  } catch (...) {
    // Closing is a courtesy: what cannot be closed stays for the user.
  }
}

}  // namespace pruner
