#include "pruner/removal.h"

#include "platform/ax.h"
#include "platform/client.h"
#include "platform/input.h"
#include "pruner/pruner.h"

namespace pruner {

const Labels& kSafetySentences = lasting({
    "这只会从应用中移除该项目。你电脑上的文件和现有聊天不会被删除。",
    "This only removes the project from the app. Files on your computer and existing chats won't "
    "be deleted.",
    "This only removes the project from the app. Files on your computer and existing chats won’t "
    "be deleted.",
});

Labels confirmationTitles(const std::string& name) {
  return labels(name, "Remove {}?", "移除 {}？");
}

namespace {

const Labels& kEditDialogTitles = lasting({"编辑项目", "Edit project"});
const Labels& kLocalRemovalButtons = lasting({"移除本地项目", "Remove local project"});
const Labels& kConfirmationButtons = lasting({"移除项目", "Remove project"});
constexpr platform::KeyStroke kDownArrow{platform::kKeyDownArrow, platform::kFlagsArrow};

constexpr const char* kOtherWindow = "Codex 当前聚焦的窗口与目标项目窗口不同。";
constexpr const char* kButtonChanged = "Codex 项目操作按钮在展开菜单期间发生变化。";

// The state of one remove, shared by its steps.
struct Removal {
  Pruner& pruner;
  platform::Platform& desktop;
  const Element& app;
  const platform::RunningApp& codex;
  const Project& project;
  Labels actions;
  Element window;
  Trigger trigger;

  std::optional<Element> focusedWindow() const {
    return unbroken(readAttribute(app, "AXFocusedWindow")).element();
  }
  void stillFront() const {
    if (!isActive(desktop, codex)) fail(kInactive);
  }
  void stillFocused(const char* message) const {
    stillFront();
    if (!sameElement(focusedWindow(), window)) fail(message);
  }

  // Activation moves to Codex on the host's main thread, which only the active host may give:
  // handed over where the desktop does that, else asked for ignoring other applications.
  void bringForward() {
    bool handedOver = pruner.host.onMainThread([this] {
      auto host = desktop.currentApplication();
      if (!host || !platform::isFrontmost(desktop, host->pid)) return false;
      if (!desktop.cooperativeActivation())
        return desktop.activate(codex.pid, platform::kActivateIgnoringOtherApps);
      desktop.yieldActivation(host->pid, codex.pid);
      return desktop.activateFrom(codex.pid, host->pid, 0);
    });
    if (!handedOver) fail("请保持Corvane窗口可见后重试。");
  }

  // Hovering the row makes Codex show its actions button, which becomes the trigger.
  void revealActionsButton() {
    if (!platform::hover(desktop, centerOf(trigger.element)))
      fail("无法显示 Codex 的完整目录提示。");
    Deadline deadline = after(desktop, 5);
    auto button =
        waitFor(desktop, "Codex 没有显示目标项目的操作按钮。", "the project's actions button",
                deadline, [&]() -> std::optional<Element> {
                  stillFront();
                  auto found = buttons(window, actions, deadline);
                  if (found.size() > 1) fail("目标项目操作不唯一。");
                  if (found.empty()) return std::nullopt;
                  return found.front();
                });
    trigger = {*button, false};
  }

  // Once, when the menu has not opened: focus the actions button and send Down arrow to Codex.
  void keyboardFallback(const Overlays& open, Deadline deadline, Look& look) {
    stillFocused(kOtherWindow);
    if (open.onlyDialog()) fail("Codex 已打开另一个对话框。");
    if (!open.menus.empty()) return;
    auto found = buttons(window, actions, deadline, &look);
    if (found.size() != 1 || !(found.front() == trigger.element)) fail(kButtonChanged);
    if (unbroken(readAttribute(trigger.element, "AXExpanded")).truth() == true) return;
    if (platform::setAttribute(trigger.element, "AXFocused", true) != platform::kAXErrorSuccess)
      return;
    bool focused = platform::pollUntil(desktop, 0.5, 0.04, "the actions button focused",
                                       [&] { return focusedTrigger(app, trigger.element); });
    if (!focused) return;
    stillFront();
    if (!sameElement(focusedWindow(), window) || !focusedTrigger(app, trigger.element))
      fail("Codex 焦点已离开目标项目的操作按钮。");
    platform::pressKey(desktop, kDownArrow, codex.pid);
  }

  Element openEditItem() {
    stillFront();
    press(trigger.element);
    const double pressedAt = desktop.now();
    bool fallbackUsed = false;
    auto item = platform::pollUntil(
        desktop, 7, kSlice, "the project menu's edit item", [&]() -> std::optional<Element> {
          stillFocused(kOtherWindow);
          Deadline searches = after(desktop, 5);
          Look look;
          Overlays open = overlays(app, searches, &look);
          if (open.menus.size() > 1) fail("Codex 中同时出现多个菜单，请关闭后重试。");
          if (open.menus.size() == 1) {
            auto edit = locateMenuItem(open.menus.front(), searches, &look);
            if (edit.size() > 1) fail("无法唯一定位项目菜单的「编辑」操作。");
            if (edit.size() == 1) return edit.front();
          }
          if (!fallbackUsed && desktop.now() - pressedAt >= 1.0) {
            fallbackUsed = true;
            keyboardFallback(open, searches, look);
          }
          return std::nullopt;
        });
    if (item) return *item;

    front(desktop, codex);
    Deadline deadline = after(desktop, 5);
    Look look;
    Overlays open = overlays(app, deadline, &look);
    if (!sameElement(focusedWindow(), window) || open.onlyDialog())
      fail("Codex 在展开项目菜单时切换了窗口或对话框。");
    if (!open.menus.empty()) throw EditMenuUnavailable();
    Element still = one(buttons(window, actions, deadline, &look), "项目操作不再唯一。");
    if (still == trigger.element) throw EditMenuUnavailable();
    fail(kButtonChanged);
  }

  Element checkEditDialog(const Element& editItem) {
    press(editItem);
    Deadline deadline = after(desktop, 7);
    Look look;
    auto dialog =
        waitFor(desktop, "Codex 未显示本地项目编辑框。", "Codex's local project edit dialog",
                deadline, look, [&](Look& look) -> std::optional<Element> {
                  stillFront();
                  auto shown = onlyDialog(app, deadline, &look);
                  if (shown && containsText(*shown, kEditDialogTitles, deadline, &look))
                    return shown;
                  return std::nullopt;
                });
    // Nothing is done between the try the wait ended on and the hover: the name and folder
    // checks, and the tooltips already shown in the dialog's window, are taken from that look.
    nameInput(*dialog, project.name, deadline, &look);
    verifyRoot(desktop, *dialog, app, codex, project.root, after(desktop, 8), &look);
    return *dialog;
  }

  void pressLocalRemoval(const Element& dialog) {
    front(desktop, codex);
    Deadline deadline = after(desktop, 5);
    Look look;
    if (!sameElement(onlyDialog(app, deadline, &look), dialog))
      fail("正在核对的项目编辑框已关闭。");
    nameInput(dialog, project.name, deadline, &look);
    press(one(buttons(dialog, kLocalRemovalButtons, deadline, &look),
              "无法确认这是 Codex 本地项目。"));
  }

  void confirm(const Element& editDialog, bool& resultUnknown) {
    const Labels titles = confirmationTitles(project.name);
    Deadline deadline = after(desktop, 8);
    auto isConfirmation = [&](const Element& d, Look& look) {
      return containsText(d, titles, deadline, &look) &&
             containsText(d, kSafetySentences, deadline, &look);
    };
    Look look;
    auto dialog = waitFor(desktop, "未找到会保留文件和聊天的 Codex 本地移除确认框。",
                          "the removal dialog that keeps the files and chats", deadline, look,
                          [&](Look& look) -> std::optional<Element> {
                            stillFront();
                            std::optional<Element> found;
                            for (const Element& d : dialogs(app, deadline, &look)) {
                              if (d == editDialog) continue;
                              if (!isConfirmation(d, look))
                                fail("Codex 显示的确认框与本地项目移除操作不符。已停止。");
                              if (found) fail("发现多个 Codex 移除确认框。");
                              found = d;
                            }
                            return found;
                          });
    Element button =
        one(buttons(*dialog, kConfirmationButtons, deadline, &look), "本地移除确认按钮不唯一。");
    // The texts the final press relies on are read again on purpose, as they are just before it.
    Look again;
    if (!isConfirmation(*dialog, again)) fail("Codex 的本地移除确认内容已变化。");
    stillFront();
    resultUnknown = true;
    press(button);
  }
};

}  // namespace

void drive(Pruner& pruner, const Element& application, const platform::RunningApp& codex,
           const Project& project, bool inspectOnly, bool& resultUnknown) {
  platform::Platform& desktop = pruner.desktop;
  Removal r{pruner, desktop, application, codex, project, actionLabels(project.name), {}, {}};

  // One search both checks that nothing is open and finds the project, within the shorter of
  // the two limits (12 s for the open menus and dialogs, 15 s for the project).
  Survey seen = survey(application, r.actions, project.name, after(desktop, 12));
  if (!seen.open.empty()) fail("Codex 已有打开的菜单或对话框。请先关闭后重试。");
  r.trigger = locateProject(seen);
  std::optional<Element> window = shownWindow(r.trigger.element, seen.windows);
  if (!window) fail("找不到对应的 Codex 窗口。");
  r.window = *window;
  verifyExposedId(r.trigger.element, r.window, project.projectId);
  if (inspectOnly) return;

  if (!isActive(desktop, codex)) r.bringForward();
  platform::performAction(r.window, "AXRaise");
  if (!platform::pollUntil(desktop, 3, kSlice, "Codex active",
                           [&] { return isActive(desktop, codex); }))
    fail("请让 Codex 窗口保持可见后重试。");
  if (!sameElement(r.focusedWindow(), r.window)) fail(kOtherWindow);
  if (r.trigger.rowMenu) r.revealActionsButton();

  Element editItem = r.openEditItem();
  Element editDialog = r.checkEditDialog(editItem);
  r.pressLocalRemoval(editDialog);
  r.confirm(editDialog, resultUnknown);
}

}  // namespace pruner
