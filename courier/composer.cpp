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
bool isOn(const Element& checkBox) {
  auto value = attr(checkBox, "AXValue");
  return value && platform::bridgedTruthOf(*value) == true;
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

// The element or one of its ancestors is a menu, a list box, a popover or a dialog, by role,
// subrole or a class that speaks of a popover or a dropdown.
bool inMenu(const Element& element) {
  for (const auto& entry : ancestry(element)) {
    if (isOneOf(role(entry), kMenuRoles)) return true;
    if (text(entry, "AXSubrole") == kMenuSubrole) return true;
    for (const auto& c : cls(entry)) {
      auto lower = lowerCased(c);
      for (auto part : kMenuClassParts)
        if (lower.find(part) != std::string::npos) return true;
    }
  }
  return false;
}

// The project's item in the open picker menu: a control when exactly one control is named like
// the project, else the only element so named (a static text), else none.
std::optional<Element> projectMenuItem(Client& client) {
  auto area = web(client);
  if (!area) return std::nullopt;
  const std::vector<std::string> names{client.request.project};
  std::vector<Element> items, controls;
  walkRead(*area, [&](const Read& r) {
    if (isOneOf(r.role, kMenuItemRoles) && r.labelled(names) && inMenu(r.element)) {
      items.push_back(r.element);
      if (r.role != "AXStaticText") controls.push_back(r.element);
    }
    return false;
  });
  if (controls.size() == 1) return controls.front();
  if (items.size() == 1) return items.front();
  return std::nullopt;
}

// The picker shows the project: itself or an element inside it is named like it.
bool showsProject(const Element& pickerElement, const std::string& project) {
  bool shown = false;
  walkRead(pickerElement, [&](const Read& r) {
    shown = r.labelled({project});
    return shown;
  });
  return shown;
}

// The home composer's project picker: a pop-up button of the welcome row, or the workspace
// picker of WorkBuddy's home composer.
bool isPicker(const Read& r) {
  if (r.role != "AXPopUpButton") return false;
  if (r.has(kWelcomePickerClass)) return true;
  if (!r.has(kPickerClass)) return false;
  if (r.has(kHomeComposerClass)) return true;
  for (const auto& entry : platform::ancestry(parent(r.element), kMostAncestors - 1))
    if (has(entry, kHomeComposerClass)) return true;
  return false;
}

// What the page shows before anything is done, read in one walk: the composer input (when
// exactly one), the project picker, the controls that open a new task.
struct StartPage {
  std::optional<Element> input, picker, newTask, newTaskOther;
};
StartPage readStartPage(Client& client) {
  StartPage page;
  auto area = web(client);
  if (!area) return page;
  bool severalInputs = false;
  walkRead(*area, [&](const Read& r) {
    if (r.role == "AXTextArea" && !isDisabled(r.element)) {
      severalInputs = severalInputs || page.input.has_value();
      page.input = r.element;
    }
    if (!page.picker && isPicker(r)) page.picker = r.element;
    if (isActionableRole(r.role)) {
      if (!page.newTask && r.labelled(kNewTaskLabels)) page.newTask = r.element;
      if (!page.newTaskOther && r.labelled(kNewTaskLabelOther)) page.newTaskOther = r.element;
    }
    return false;
  });
  if (severalInputs) page.input.reset();
  return page;
}

// The draft guard: a composer input that holds anything but blanks or its placeholder.
void refuseDraft(const std::optional<Element>& composer) {
  if (composer && !blank(*composer)) fail("客户端有未发送的草稿，请先保存草稿。");
}

void chooseProjectInPicker(Client& client, const StartPage& page) {
  const std::string& project = client.request.project;
  // The first choice of label wins over the second wherever each stands on the page.
  if (!page.picker) click(client, page.newTask ? page.newTask : page.newTaskOther);

  auto shown =
      platform::pollUntil(client.desktop, kComposerTimeout, kSlice, [&] { return picker(client); });
  if (!shown) fail("未进入空白任务的项目选择页。");

  if (!match(*shown, {project})) {
    click(client, shown);
    auto item = platform::pollUntil(client.desktop, kComposerTimeout, kSlice,
                                    [&] { return projectMenuItem(client); });
    click(client, item);
  }

  bool confirmed = platform::pollUntil(client.desktop, kComposerTimeout, kSlice, [&] {
    auto current = picker(client);
    return current && showsProject(*current, project);
  });
  if (!confirmed) fail("未确认新任务已选中此项目。");
}

// TRAE's new session panel shows an empty composer and the project in its workspace selector.
bool showsNewTraeSession(Client& client) {
  auto area = web(client);
  if (!area) return false;
  std::optional<Element> panel;
  walkRead(*area, [&](const Read& r) {
    if (r.hasExactly(kNewSessionPanelClass)) panel = r.element;
    return panel.has_value();
  });
  if (!panel) return false;
  // One walk of the panel: its composer input, and the project named inside the selector.
  std::optional<Element> composer;
  bool severalInputs = false, selected = false;
  walkRead(*panel, [&](const Read& r) {
    if (r.role == "AXTextArea" && !isDisabled(r.element)) {
      severalInputs = severalInputs || composer.has_value();
      composer = r.element;
    }
    if (!selected && r.labelled({client.request.project})) {
      selected = r.has(kWorkspaceSelectorClass);
      for (const auto& entry : platform::ancestry(parent(r.element), kMostAncestors - 1))
        selected = selected || has(entry, kWorkspaceSelectorClass);
    }
    return false;
  });
  return composer && !severalInputs && blank(*composer) && selected;
}

void openNewTraeSession(Client& client) {
  pressTrae(client, newTraeTaskButton(client));
  bool shown = platform::pollUntil(client.desktop, kComposerTimeout, kSlice,
                                   [&] { return showsNewTraeSession(client); });
  if (!shown) fail("尚未确认 TRAE 新会话选中了「" + client.request.project + "」，已停止发送。");
}

}  // namespace

std::optional<Element> picker(Client& client) {
  auto area = web(client);
  if (!area) return std::nullopt;
  std::optional<Element> found;
  walkRead(*area, [&](const Read& r) {
    if (isPicker(r)) found = r.element;
    return found.has_value();
  });
  return found;
}

std::optional<Element> addButton(const Element& scope) {
  // The row's header holds the buttons; older rows keep them in an actions bar.
  std::optional<Element> header, actions;
  walkRead(scope, [&](const Read& r) {
    if (r.hasExactly(kRowHeaderClass)) header = r.element;
    if (!actions && r.hasExactly(kRowActionsClass)) actions = r.element;
    return header.has_value();
  });
  std::optional<Element> container = header ? header : actions;
  if (!container) return std::nullopt;

  std::optional<Element> found;
  bool several = false;
  walkRead(*container, [&](const Read& r) {
    if (r.role != "AXButton") return false;
    bool byClass = r.hasExactly(kNewTaskButtonClass);
    for (auto part : kNewTaskClassParts) byClass = byClass || r.classContains(part);
    if (!byClass && !r.labelled(kNewTraeTaskLabels)) return false;
    if (isDisabled(r.element)) return false;
    several = found.has_value();
    found = r.element;
    return several;
  });
  if (several) return std::nullopt;
  return found;
}

void qwenLocal(Client& client) {
  auto localMode = [&]() -> std::optional<Element> {
    auto area = web(client);
    return area ? firstControl(*area, kLocalModeLabel) : std::nullopt;
  };
  auto local = localMode();
  if (!local) {
    std::optional<Element> productSwitch;
    if (auto area = web(client)) productSwitch = firstControl(*area, kProductSwitchLabels);
    click(client, productSwitch);
    local = platform::pollUntil(client.desktop, kComposerTimeout, kSlice, localMode);
    if (!local) fail("千问 Go! 的本地模式未就绪。");
  }
  if (!isOn(*local)) click(client, local);
  bool on = platform::pollUntil(client.desktop, kComposerTimeout, kSlice, [&] {
    auto current = localMode();
    return current && isOn(*current);
  });
  if (!on) fail("未进入千问本地模式。");
}

Element newTraeTaskButton(Client& client) {
  for (int attempt = 1; attempt <= kHoverAttempts; ++attempt) {
    Element scope = namedScope(client);
    if (auto button = addButton(scope)) return *button;
    // TRAE shows the row's buttons only under the pointer. A hover that fails the first time
    // is tried again on a freshly found row.
    try {
      hoverTraeRow(client, scope);
    } catch (const Step&) {
      if (attempt == kHoverAttempts) throw;
      continue;
    }
    auto shown = platform::pollUntil(client.desktop, kRevealTimeout, kSlice,
                                     [&] { return addButton(scope); });
    if (shown) return *shown;
  }
  if (auto button = addButton(namedScope(client))) return *button;
  fail("悬停后仍未找到「" + client.request.project + "」项目行的会话加号。");
}

void prepare(Client& client) {
  const std::string& provider = client.request.provider;
  if (provider == "trae") {
    auto area = web(client);
    refuseDraft(area ? inputIn(*area) : std::nullopt);
    return openNewTraeSession(client);
  }
  StartPage page = readStartPage(client);
  refuseDraft(page.input);
  // Qwen's local mode changes the page: what it shows afterwards is read again.
  if (provider == "qianwen") {
    qwenLocal(client);
    page = readStartPage(client);
  }
  chooseProjectInPicker(client, page);
}

}  // namespace courier
