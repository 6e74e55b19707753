#include "courier/composer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "courier/page_classes.h"
#include "courier/pointer.h"
#include "courier/scope.h"
#include "courier/step.h"
#include "platform/polling.h"

namespace courier {

namespace {

constexpr double kComposerTimeout = 4;
constexpr double kRevealTimeout = 1.5;
constexpr int kHoverAttempts = 2;

// WorkBuddy and Qwen.
constexpr const char* kWelcomePickerClass = "welcomeProjectRow";
const std::vector<std::string> kNewTaskLabels = {"新建任务", "New task"};
const std::vector<std::string> kNewTaskLabelOther = {"新任务"};
constexpr std::array<std::string_view, 7> kMenuItemRoles = {
    "AXMenuItem",    "AXMenuItemRadio", "AXMenuItemCheckBox", "AXOption",
    "AXRadioButton", "AXButton",        "AXStaticText"};
constexpr std::array<std::string_view, 4> kMenuRoles = {"AXMenu", "AXListBox", "AXPopover",
                                                        "AXDialog"};
constexpr const char* kMenuSubrole = "AXApplicationDialog";
constexpr std::array<std::string_view, 2> kMenuClassParts = {"popover", "dropdown"};

// TRAE.
constexpr const char* kRowActionsClass = "task-list-group-actions";
constexpr const char* kNewTaskButtonClass = "task-list-group-new-btn";
constexpr std::array<std::string_view, 2> kNewTaskClassParts = {"new-task", "add-task"};
constexpr const char* kNewSessionPanelClass = "initial-chat-panel";
constexpr const char* kWorkspaceSelectorClass = "workWorkspaceSelectorButton";
const std::vector<std::string> kNewTraeTaskLabels = {"新建任务", "添加任务", "New Task", "New task",
                                                     "Add task"};

// Qwen.
const std::vector<std::string> kLocalModeLabel = {"本地"};
const std::vector<std::string> kProductSwitchLabels = {"千问 Go!", "千问Go!"};

// A check box is on when its value reads as true, as a boolean or as the number 1 with which
// Chromium reports a check box's state.
bool isOn(Look& look, const Element& checkBox) {
  return look.attribute(checkBox, "AXValue").bridgedTruth() == true;
}

template <size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string lowerCased(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A menu, a list box, a popover or a dialog, by role, subrole or a class that speaks of a
// popover or a dropdown.
bool isMenu(const Entry& entry) {
  if (isOneOf(entry.role, kMenuRoles)) return true;
  if (entry.text("AXSubrole") == kMenuSubrole) return true;
  for (const auto& c : entry.classes()) {
    auto lower = lowerCased(c);
    for (auto part : kMenuClassParts)
      if (lower.find(part) != std::string::npos) return true;
  }
  return false;
}

// The project's item in the open picker menu: a control when exactly one control is named like
// the project, else the only element so named (a static text). The whole page is read: a second
// control of that name anywhere makes the choice ambiguous. Several of that name, or namesakes
// in the sidebar (`namesakes`), are told apart by the project's folder or identifier that an
// item carries, as the sidebar's projects are; `ambiguous` says that with namesakes none or
// several do.
struct MenuChoice {
  std::optional<Element> item;
  bool ambiguous = false;
};
MenuChoice projectMenuItem(Client& client, bool namesakes) {
  auto area = web(client);
  if (!area) return {};
  Look& look = client.look;
  const std::vector<std::string> names{client.request.project};
  const WalkRecord page = walkRecord(look, *area);
  std::vector<Element> items, controls;
  for (const Entry& entry : page.entries) {
    if (isOneOf(entry.role, kMenuItemRoles) && entry.labelled(names) &&
        firstInAncestry(look, entry.element, isMenu)) {
      items.push_back(entry.element);
      if (entry.role != "AXStaticText") controls.push_back(entry.element);
    }
  }
  const std::vector<Element>& named = controls.empty() ? items : controls;
  if (named.empty()) return {};
  if (named.size() == 1 && !namesakes) return {named.front()};
  std::vector<Element> confirmed;
  for (const Element& item : named)
    if (carriesProjectIdentity(client, walkRecord(look, item))) confirmed.push_back(item);
  if (confirmed.size() == 1) return {confirmed.front()};
  // Without namesakes in the sidebar two items of the name are no choice either; the wait for
  // one goes on.
  return {std::nullopt, namesakes};
}

// The picker shows the project: itself or an element inside it is named like it.
bool showsProject(Look& look, const Element& picker, const std::string& project) {
  return firstWhere(look, picker, [&](const Entry& entry) { return entry.labelled({project}); })
      .has_value();
}

// The home composer's project picker: a pop-up button of the welcome row, or the workspace
// picker of WorkBuddy's home composer. Its ancestry is taken from the walk it is found in.
bool isPicker(Look& look, const Entry& entry) {
  if (entry.role != "AXPopUpButton") return false;
  if (entry.has(kWelcomePickerClass)) return true;
  if (!entry.has(kPickerClass)) return false;
  return firstInAncestry(look, entry.element,
                         [](const Entry& up) { return up.has(kHomeComposerClass); })
      .has_value();
}

// The first picker of the walk of `root`, the walk stopping there.
std::optional<Element> pickerIn(Look& look, const Element& root) {
  return firstWhere(look, root, [&](const Entry& entry) { return isPicker(look, entry); });
}

// What the page shows before anything is done: the project picker and the controls that open a
// new task, looked for in the page the draft guard has just read.
struct StartPage {
  std::optional<Element> newTask, newTaskOther, picker;
};
StartPage startPage(Client& client) {
  StartPage page;
  auto area = web(client);
  if (!area) return page;
  page.picker = pickerIn(client.look, *area);
  page.newTask = firstControl(client.look, *area, kNewTaskLabels);
  page.newTaskOther = firstControl(client.look, *area, kNewTaskLabelOther);
  return page;
}

// The draft guard: every enabled text area of the page, since a second one makes the composer
// ambiguous and may be the one that holds the user's draft. One that holds anything but blanks
// or its placeholder stops the run.
void refuseDraft(Client& client) {
  auto area = web(client);
  if (!area) return;
  for (const Entry& entry : walkRecord(client.look, *area).entries)
    if (isInput(client.look, entry) && !blank(client.look, entry.element))
      fail("客户端有未发送的草稿，请先保存草稿。");
}

void chooseProjectInPicker(Client& client, const StartPage& page) {
  const std::string& project = client.request.project;
  // Two projects of the name in the sidebar: the picker showing the name may show the other,
  // so the project is chosen in the menu by its folder or identifier.
  const bool namesakes = projectsNamed(client).size() >= 2;
  std::optional<Element> shown = page.picker;
  if (!shown) {
    // The first choice of label wins over the second wherever each stands on the page.
    click(client, page.newTask ? page.newTask : page.newTaskOther);
    shown = waitFor(client, kComposerTimeout, "the composer's project picker",
                    [&] { return picker(client); });
    if (!shown) fail("未进入空白任务的项目选择页。");
  }

  std::optional<Element> chosen;
  if (namesakes || !entryOf(client.look, *shown).labelled({project})) {
    click(client, shown);
    MenuChoice choice;
    waitFor(client, kComposerTimeout, "the project in the picker's menu", [&] {
      choice = projectMenuItem(client, namesakes);
      return choice.item || choice.ambiguous;
    });
    if (choice.ambiguous) fail(kSameNameProjects);
    click(client, choice.item);
    chosen = choice.item;
  }
  // With namesakes the picker may have shown the name before the choice: the menu closing on
  // the chosen item is what shows that the choice was taken.
  auto taken = [&](const WalkRecord& page) {
    return !namesakes || !chosen ||
           std::none_of(page.entries.begin(), page.entries.end(),
                        [&](const Entry& entry) { return entry.element == *chosen; });
  };

  // The whole page is read: the composer input that sending looks for next must be the page's
  // only one, and it is looked for in this look.
  bool confirmed = waitFor(client, kComposerTimeout, "the picker showing the project", [&] {
    auto area = web(client);
    if (!area) return false;
    const WalkRecord page = walkRecord(client.look, *area);
    auto picker = pickerIn(client.look, *area);
    return picker && showsProject(client.look, *picker, project) && taken(page);
  });
  if (!confirmed) fail("未确认新任务已选中此项目。");
}

// TRAE's new session panel shows an empty composer and the project in its workspace selector.
// Sending goes on from the look that shows it.
bool newTraeSessionShown(Client& client) {
  auto area = web(client);
  if (!area) return false;
  Look& look = client.look;
  auto panel = firstWhere(
      look, *area, [](const Entry& entry) { return entry.hasExactly(kNewSessionPanelClass); });
  if (!panel) return false;
  // The panel's composer input, and the project named inside the selector.
  const InputSearch composer = inputIn(look, *panel);
  if (!composer.at || !blank(look, composer.record.entries[*composer.at].element)) return false;
  auto inSelector = [](const Entry& entry) { return entry.has(kWorkspaceSelectorClass); };
  return firstWhere(look, *panel,
                    [&](const Entry& entry) {
                      return entry.labelled({client.request.project}) &&
                             firstInAncestry(look, entry.element, inSelector);
                    })
      .has_value();
}

void openNewTraeSession(Client& client) {
  pressTrae(client, newTraeTaskButton(client));
  const bool shown = waitFor(client, kComposerTimeout, "TRAE's new session page of the project",
                             [&] { return newTraeSessionShown(client); });
  if (!shown) fail("尚未确认 TRAE 新会话选中了「" + client.request.project + "」，已停止发送。");
}

}  // namespace

std::optional<Element> picker(Client& client) {
  auto area = web(client);
  return area ? pickerIn(client.look, *area) : std::nullopt;
}

namespace {

// A button that opens a new session of the row, by its class or its label.
bool isAddControl(const Entry& entry) {
  if (entry.role != "AXButton") return false;
  bool byClass = entry.hasExactly(kNewTaskButtonClass);
  for (auto part : kNewTaskClassParts) byClass = byClass || entry.classContains(part);
  return byClass || entry.labelled(kNewTraeTaskLabels);
}

}  // namespace

std::optional<Element> addButton(Look& look, const Element& scope) {
  // The row's header holds the buttons; older rows keep them in an actions bar. The header is
  // the first with its class; the actions bar counts only without one.
  std::optional<Element> header, actions;
  walkRecord(look, scope, [&](const Entry& entry) {
    if (entry.hasExactly(kRowHeaderClass)) header = entry.element;
    if (!actions && entry.hasExactly(kRowActionsClass)) actions = entry.element;
    return header.has_value();
  });
  const auto container = header ? header : actions;
  if (!container) return std::nullopt;
  // The single enabled add button in it: the walk stops at a second one.
  std::optional<Element> found;
  bool several = false;
  walkRecord(look, *container, [&](const Entry& entry) {
    if (!isAddControl(entry) || isDisabled(look, entry.element)) return false;
    several = found.has_value();
    found = entry.element;
    return several;
  });
  if (several) return std::nullopt;
  return found;
}

void qwenLocal(Client& client) {
  // The local-mode control and, without one, the product switch are looked for in the look the
  // caller's page is in: the walk for the control reads the whole page when it finds none.
  auto area = web(client);
  std::optional<Element> local, productSwitch;
  if (area) {
    local = qwenLocalModeControl(client.look, *area);
    if (!local) productSwitch = firstControl(client.look, *area, kProductSwitchLabels);
  }
  bool acted = false;
  if (!local) {
    click(client, productSwitch);
    acted = true;
    local = waitFor(client, kComposerTimeout, "Qwen's local mode", [&]() -> std::optional<Element> {
      auto now = web(client);
      return now ? qwenLocalModeControl(client.look, *now) : std::nullopt;
    });
    if (!local) fail("千问 Go! 的本地模式未就绪。");
  }
  // Already on when first seen: nothing was done, so nothing is waited for.
  if (!acted && isOn(client.look, *local)) return;
  if (!isOn(client.look, *local)) click(client, local);
  // The look that shows the mode on is the one the searches that follow read through.
  const bool on = waitFor(client, kComposerTimeout, "Qwen's local mode on", [&] {
    auto now = web(client);
    auto current = now ? qwenLocalModeControl(client.look, *now) : std::nullopt;
    return current && isOn(client.look, *current);
  });
  if (!on) fail("未进入千问本地模式。");
}

std::optional<Element> qwenLocalModeControl(Look& look, const Element& area) {
  return firstControl(look, area, kLocalModeLabel);
}

Element newTraeTaskButton(Client& client) {
  for (int attempt = 1; attempt <= kHoverAttempts; ++attempt) {
    Element scope = namedScope(client);
    // The row as finding it read it: its add button, else its title to hover.
    if (auto button = addButton(client.look, scope)) return *button;
    // TRAE shows the row's buttons only under the pointer. A hover that fails the first time
    // is tried again on a freshly found row.
    try {
      hoverTraeRow(client, scope);
    } catch (const Step&) {
      if (attempt == kHoverAttempts) throw;
      continue;
    }
    auto shown = waitFor(client, kRevealTimeout, "the project's add button",
                         [&] { return addButton(client.look, scope); });
    if (shown) return *shown;
  }
  if (auto button = addButton(client.look, namedScope(client))) return *button;
  fail("悬停后仍未找到「" + client.request.project + "」项目行的会话加号。");
}

void prepare(Client& client) {
  // The draft guard reads the whole page (the composer input must be the only one); the
  // searches that follow look at the same look.
  refuseDraft(client);
  if (client.request.provider == "trae") return openNewTraeSession(client);
  // Turning Qwen's local mode on changes the page: what it shows afterwards is the look the
  // mode was confirmed in.
  if (client.request.provider == "qianwen") qwenLocal(client);
  chooseProjectInPicker(client, startPage(client));
}

}  // namespace courier
