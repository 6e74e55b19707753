// From whatever WorkBuddy shows to the named new-group form whose link-folder button has been
// pressed; it stops wherever the window shows something of the user's.
#include <algorithm>

#include "group-binder/interaction_error.h"
#include "group-binder/messages.h"
#include "group-binder/workbuddy.h"

namespace binder {

namespace {

const std::vector<std::string> kDialogSubroles = {"AXDialog", "AXSystemDialog",
                                                  "AXApplicationDialog"};
const std::vector<std::string> kNewTaskRoles = {"AXRadioButton", "AXButton", "AXLink", "AXTab"};
const std::vector<std::string> kNewTaskLabels = {"新建任务", "New task", "New Task"};
const std::vector<std::string> kExpandLabels = {"展开侧边栏", "展开侧栏", "显示侧边栏",
                                                "Expand sidebar", "Show sidebar"};

constexpr double kOldFormTimeout = 6;
constexpr double kSidebarTimeout = 4;
constexpr double kPrepareSelectorTimeout = 8;
constexpr double kPrepareMenuTimeout = 6;
constexpr double kEmptyFormTimeout = 10;

bool showsOtherDialog(const Snapshot& page) {
  return std::any_of(page.begin(), page.end(), [](const Node& n) {
    return n.role == "AXSheet" || std::find(kDialogSubroles.begin(), kDialogSubroles.end(),
                                            n.subrole) != kDialogSubroles.end();
  });
}

}  // namespace

const Node* newTaskEntry(const Snapshot& page) {
  return labelled(page, kNewTaskRoles, kNewTaskLabels);
}

const Node* expandButton(const Snapshot& page) {
  return labelled(page, {"AXButton"}, kExpandLabels);
}

void WorkBuddy::prepare(const std::string& name, Snapshot current) const {
  // A form left open is used only when it holds nothing of the user's: it is cancelled and the
  // flow starts again from a fresh page.
  if (auto open = groupForm(current)) {
    if (!reusable(*open, name)) fail(kFilledForm);
    press(open->cancel, kCannotCancelForm);
    auto closed = waitFor(desktop, kOldFormTimeout, "the new-group dialog left open closed",
                          [&]() -> std::optional<Snapshot> {
                            Snapshot fresh = page();
                            if (groupForm(fresh)) return std::nullopt;
                            return fresh;
                          });
    if (!closed) fail(kOldFormOpen);
    current = std::move(*closed);
  }

  if (showsOtherDialog(current)) fail(kOtherDialog);
  if (composerHasDraft(current)) fail(kDraft);
  if (std::find(kSelectLabels.begin(), kSelectLabels.end(), name) == kSelectLabels.end() &&
      labelled(current, {"AXPopUpButton"}, {name}))
    fail(kSameName);

  std::optional<Node> selector = groupSelector(current);
  const Node* entry = newTaskEntry(current);
  if (!selector || (entry && !hasClass(entry->element, "active"))) {
    if (!entry) {
      if (const Node* expand = expandButton(current)) {
        press(*expand, kCannotExpandSidebar);
        auto shown = waitFor(desktop, kSidebarTimeout, "the new-task entry of the expanded sidebar",
                             [&]() -> std::optional<Snapshot> {
                               Snapshot fresh = page();
                               if (!newTaskEntry(fresh)) return std::nullopt;
                               return fresh;
                             });
        if (shown) current = std::move(*shown);
      }
      entry = newTaskEntry(current);
    }
    if (!entry) fail(kNoNewTask);
    press(*entry, kCannotOpenNewTask);

    // The last page the wait read is the new task's page: nothing happened since.
    selector = waitFor(desktop, kPrepareSelectorTimeout, "the new task's group selector",
                       [&]() -> std::optional<Node> {
                         current = page();
                         return groupSelector(current);
                       });
    if (composerHasDraft(current)) fail(kNewTaskDraft);
    if (!selector) fail(kNoSelector);
  }

  // A menu the user left open is used as it is, and left open.
  bool menuOpened = false;
  std::optional<Snapshot> menu = groupMenuIn(current);
  if (!menu) {
    press(*selector, kSelectorUnavailable);
    menuOpened = true;
    menu = waitFor(desktop, kPrepareMenuTimeout, "the group menu", [&] { return groupMenu(); });
    if (!menu) fail(kNoGroupMenu);
  }

  const Node* create = labelled(*menu, {"AXMenuItem"}, kCreateLabels);
  if (!create) fail(kNoGroupMenu);
  for (const auto& n : *menu) {
    if (n.element == create->element || !namesGroup(n, name, kFolderMenuLabels)) continue;
    if (menuOpened) {
      try {
        press(*selector, kCannotCloseMenu);
      } catch (const InteractionError&) {
        // The duplicate is what the user must hear about; a menu left open harms nothing.
      }
    }
    fail(kSameName);
  }

  press(*create, kCreateRefused);
  auto empty = waitFor(desktop, kEmptyFormTimeout,
                       "the empty new-group dialog with its button \"关联电脑上的文件夹\"",
                       [&]() -> std::optional<GroupForm> {
                         auto shown = form();
                         if (!shown || !shown->attach || !shown->input.value.empty())
                           return std::nullopt;
                         return shown;
                       });
  if (!empty) fail(kNoEmptyForm);

  GroupForm named = fillName(name, *empty);
  if (!named.attach) fail(kNoAttachButton);
  // WorkBuddy answers with its open panel; the folder is chosen there, not here.
  press(*named.attach, kAttachRefused);
}

}  // namespace binder
