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

// A menu, a list box, a popover or a dialog, by role, subrole or a class that speaks of a
// popover or a dropdown.
bool isMenu(const Read& entry) {
  if (isOneOf(entry.role, kMenuRoles)) return true;
  if (entry.subrole == kMenuSubrole) return true;
  for (const auto& c : entry.classes) {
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
  const std::vector<std::string> names{client.request.project};
  const Reading page = readTree(*area);
  // Whether an item lies in a menu is told from the reading's entries above it.
  ClassInAncestry inMenu(page, ClassInAncestry::ReadTest(isMenu));
  std::vector<size_t> items, controls;
  for (size_t i = 0; i < page.entries.size(); ++i) {
    const Read& r = page.entries[i];
    if (isOneOf(r.role, kMenuItemRoles) && r.labelled(names) && inMenu(i)) {
      items.push_back(i);
      if (r.role != "AXStaticText") controls.push_back(i);
    }
  }
  const std::vector<size_t>& named = controls.empty() ? items : controls;
  if (named.empty()) return {};
  if (named.size() == 1 && !namesakes) return {page.entries[named.front()].element};
  std::vector<size_t> confirmed;
  for (size_t i : named)
    if (carriesProjectIdentity(client, subtree(page, i))) confirmed.push_back(i);
  if (confirmed.size() == 1) return {page.entries[confirmed.front()].element};
  // Without namesakes in the sidebar two items of the name are no choice either; the wait for
  // one goes on.
  return {std::nullopt, namesakes};
}

// The picker shows the project: itself or an element inside it is named like it.
bool showsProject(const Reading& pickerReading, const std::string& project) {
  for (const Read& r : pickerReading.entries)
    if (r.labelled({project})) return true;
  return false;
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

// The picker among a reading's entries: the first that is one, its ancestry taken from the
// reading.
std::optional<size_t> pickerAt(const Reading& page) {
  ClassInAncestry inHomeComposer(page, [](const std::vector<std::string>& classes) {
    return listHasClass(classes, kHomeComposerClass);
  });
  for (size_t i = 0; i < page.entries.size(); ++i) {
    const Read& r = page.entries[i];
    if (r.role != "AXPopUpButton") continue;
    if (r.has(kWelcomePickerClass)) return i;
    if (r.has(kPickerClass) && inHomeComposer(i)) return i;
  }
  return std::nullopt;
}

// What the page shows before anything is done, read in one walk: the project picker and the
// controls that open a new task (the draft guard looks at the same reading).
struct StartPage {
  std::optional<Element> newTask, newTaskOther;
  std::optional<size_t> picker;  // its entry
  Reading reading;               // the whole page, as these were found in it
};
StartPage startPageOf(Reading reading) {
  StartPage page;
  page.reading = std::move(reading);
  page.picker = pickerAt(page.reading);
  for (const Read& r : page.reading.entries) {
    if (isActionableRole(r.role)) {
      if (!page.newTask && r.labelled(kNewTaskLabels)) page.newTask = r.element;
      if (!page.newTaskOther && r.labelled(kNewTaskLabelOther)) page.newTaskOther = r.element;
    }
  }
  return page;
}
StartPage readStartPage(Client& client) {
  auto area = web(client);
  return startPageOf(area ? readTree(*area) : Reading{});
}

// The draft guard: every enabled text area of the page, since a second one makes the composer
// ambiguous and may be the one that holds the user's draft. One that holds anything but blanks
// or its placeholder stops the run.
void refuseDraft(const Reading& page) {
  for (const Read& r : page.entries)
    if (r.role == "AXTextArea" && !isDisabled(r.element) && !blank(r.element))
      fail("客户端有未发送的草稿，请先保存草稿。");
}

// The first picker of nodes(root) as its walk read it, the walk stopping there.
std::optional<Read> pickerRead(const Element& root) {
  std::optional<Read> found;
  walkRead(root, [&](const Read& r) {
    if (isPicker(r)) found = r;
    return found.has_value();
  });
  return found;
}

// The picker shows the project, in a reading of the whole page: answers that reading.
std::optional<Reading> confirmedIn(Reading page, const std::string& project) {
  auto at = pickerAt(page);
  if (!at || !showsProject(subtree(page, *at), project)) return std::nullopt;
  return page;
}

void chooseProjectInPicker(Client& client, StartPage& page) {
  const std::string& project = client.request.project;
  // Two projects of the name in the sidebar: the picker showing the name may show the other,
  // so the project is chosen in the menu by its folder or identifier.
  const bool namesakes = projectsNamedIn(client, page.reading) >= 2;
  std::optional<Read> shown;
  if (page.picker) {
    shown = page.reading.entries[*page.picker];
  } else {
    // The first choice of label wins over the second wherever each stands on the page.
    click(client, page.newTask ? page.newTask : page.newTaskOther);
    shown = platform::pollUntil(client.desktop, kComposerTimeout, kSlice,
                                "the composer's project picker", [&]() -> std::optional<Read> {
                                  auto area = web(client);
                                  return area ? pickerRead(*area) : std::nullopt;
                                });
    if (!shown) fail("未进入空白任务的项目选择页。");
  }

  std::optional<Element> chosen;
  if (namesakes || !shown->labelled({project})) {
    click(client, shown->element);
    MenuChoice choice;
    platform::pollUntil(client.desktop, kComposerTimeout, kSlice,
                        "the project in the picker's menu", [&] {
                          choice = projectMenuItem(client, namesakes);
                          return choice.item || choice.ambiguous;
                        });
    if (choice.ambiguous) fail(kSameNameProjects);
    click(client, choice.item);
    chosen = choice.item;
  }
  // With namesakes the picker may have shown the name before the choice: the menu closing on
  // the chosen item is what shows that the choice was taken.
  auto taken = [&](const Reading& page) {
    return !namesakes || !chosen ||
           std::none_of(page.entries.begin(), page.entries.end(),
                        [&](const Read& r) { return r.element == *chosen; });
  };

  // Every pass of the confirmation reads the page afresh, even where the start page already
  // showed the project. The whole page is read: the composer input that sending looks for next
  // must be the page's only one, and it is looked for in this reading.
  auto confirmed =
      platform::pollUntil(client.desktop, kComposerTimeout, kSlice,
                          "the picker showing the project", [&]() -> std::optional<Reading> {
                            auto area = web(client);
                            if (!area) return std::nullopt;
                            auto page = confirmedIn(readTree(*area), project);
                            if (!page || !taken(*page)) return std::nullopt;
                            return page;
                          });
  if (!confirmed) fail("未确认新任务已选中此项目。");
  client.pageReading = std::move(*confirmed);
}

// TRAE's new session panel shows an empty composer and the project in its workspace selector;
// answers the reading of the page that shows it. The whole page is read: the message goes into
// the page's only composer input, and that search takes this reading.
std::optional<Reading> newTraeSessionPage(Client& client) {
  auto area = web(client);
  if (!area) return std::nullopt;
  Reading page = readTree(*area);
  std::optional<size_t> panelAt;
  for (size_t i = 0; i < page.entries.size() && !panelAt; ++i)
    if (page.entries[i].hasExactly(kNewSessionPanelClass)) panelAt = i;
  if (!panelAt) return std::nullopt;
  // The panel's composer input, and the project named inside the selector.
  const Reading panel = subtree(page, *panelAt);
  ClassInAncestry inSelector(panel, [](const std::vector<std::string>& classes) {
    return listHasClass(classes, kWorkspaceSelectorClass);
  });
  std::optional<Element> composer;
  bool severalInputs = false, selected = false;
  for (size_t i = 0; i < panel.entries.size(); ++i) {
    const Read& r = panel.entries[i];
    if (r.role == "AXTextArea" && !isDisabled(r.element)) {
      severalInputs = severalInputs || composer.has_value();
      composer = r.element;
    }
    if (!selected && r.labelled({client.request.project})) selected = inSelector(i);
  }
  if (!composer || severalInputs || !blank(*composer) || !selected) return std::nullopt;
  return page;
}

void openNewTraeSession(Client& client) {
  pressTrae(client, newTraeTaskButton(client));
  auto shown = platform::pollUntil(client.desktop, kComposerTimeout, kSlice,
                                   "TRAE's new session page of the project",
                                   [&] { return newTraeSessionPage(client); });
  if (!shown) fail("尚未确认 TRAE 新会话选中了「" + client.request.project + "」，已停止发送。");
  // Sending starts at once from this page.
  client.pageReading = std::move(*shown);
}

}  // namespace

std::optional<Element> picker(Client& client) {
  auto area = web(client);
  auto found = area ? pickerRead(*area) : std::nullopt;
  if (!found) return std::nullopt;
  return found->element;
}

namespace {

// A button that opens a new session of the row, by its class or its label.
bool isAddControl(const Read& r) {
  if (r.role != "AXButton") return false;
  bool byClass = r.hasExactly(kNewTaskButtonClass);
  for (auto part : kNewTaskClassParts) byClass = byClass || r.classContains(part);
  return byClass || r.labelled(kNewTraeTaskLabels);
}

// Finds the single enabled add button among what `visit` shows of the container, in order;
// `visit` is given a test that answers true once the answer is known (a second button).
template <class Visit>
std::optional<Element> singleAddButton(Visit&& visit) {
  std::optional<Element> found;
  bool several = false;
  visit([&](const Read& r) {
    if (!isAddControl(r) || isDisabled(r.element)) return false;
    several = found.has_value();
    found = r.element;
    return several;
  });
  if (several) return std::nullopt;
  return found;
}

// The row's header holds the buttons; older rows keep them in an actions bar. The header is the
// first with its class; the actions bar counts only without one.
template <class Entry>
bool takeContainer(const Entry& r, std::optional<Element>& header,
                   std::optional<Element>& actions) {
  if (r.hasExactly(kRowHeaderClass)) header = r.element;
  if (!actions && r.hasExactly(kRowActionsClass)) actions = r.element;
  return header.has_value();
}

}  // namespace

std::optional<Element> addButton(const Element& scope) {
  std::optional<Element> header, actions;
  std::optional<Read> headerRead;
  walkRead(scope, [&](const Read& r) {
    if (!takeContainer(r, header, actions)) return false;
    headerRead = r;
    return true;
  });
  if (headerRead) {
    // The walk stopped at the header: it is not read again, its descendants are.
    return singleAddButton([&](const std::function<bool(const Read&)>& test) {
      if (!test(*headerRead)) walkReadBelow(*headerRead, test);
    });
  }
  if (!actions) return std::nullopt;
  return singleAddButton(
      [&](const std::function<bool(const Read&)>& test) { walkRead(*actions, test); });
}

std::optional<Element> addButtonIn(const Reading& scope) {
  if (!scope.complete)
    return scope.entries.empty() ? std::nullopt : addButton(scope.entries.front().element);
  std::optional<Element> header, actions;
  std::optional<size_t> headerAt, actionsAt;
  for (size_t i = 0; i < scope.entries.size(); ++i) {
    const bool hadActions = actions.has_value();
    const bool done = takeContainer(scope.entries[i], header, actions);
    if (!hadActions && actions) actionsAt = i;
    if (done) {
      headerAt = i;
      break;
    }
  }
  auto at = headerAt ? headerAt : actionsAt;
  if (!at) return std::nullopt;
  return singleAddButton([&](const std::function<bool(const Read&)>& test) {
    for (size_t k = *at; k < *at + scope.extent[*at]; ++k)
      if (test(scope.entries[k])) return;
  });
}

void qwenLocal(Client& client) {
  // The page that showed the mode on is the one the next search (the project's scope) reads.
  if (auto shown = qwenLocalMode(client, nullptr)) client.pageReading = std::move(*shown);
}

std::optional<Element> qwenLocalModeControl(const Reading& page) {
  return controlIn(page, kLocalModeLabel);
}

std::optional<Reading> qwenLocalMode(Client& client, const Reading* page) {
  auto localMode = [&]() -> std::optional<Element> {
    auto area = web(client);
    return area ? firstControl(*area, kLocalModeLabel) : std::nullopt;
  };
  // The local-mode control and, without one, the product switch are looked for in one reading:
  // the caller's, else a walk that stops at the local-mode control.
  std::optional<Element> local, productSwitch;
  if (page) {
    local = qwenLocalModeControl(*page);
    if (!local) productSwitch = controlIn(*page, kProductSwitchLabels);
  } else if (auto area = web(client)) {
    Reading shown = readTreeUntil(*area, [](const Read& r) {
      return isActionableRole(r.role) && r.labelled(kLocalModeLabel);
    });
    if (shown.stopped)
      local = shown.entries.back().element;
    else
      productSwitch = controlIn(shown, kProductSwitchLabels);
  }
  bool acted = false;
  if (!local) {
    click(client, productSwitch);
    acted = true;
    local = platform::pollUntil(client.desktop, kComposerTimeout, kSlice, "Qwen's local mode",
                                localMode);
    if (!local) fail("千问 Go! 的本地模式未就绪。");
  }
  // Already on when first seen: nothing was done, so nothing is waited for.
  if (!acted && isOn(*local)) return std::nullopt;
  if (!isOn(*local)) click(client, local);
  // The whole page is read: the composer's searches that follow look at this reading.
  auto on = platform::pollUntil(client.desktop, kComposerTimeout, kSlice, "Qwen's local mode on",
                                [&]() -> std::optional<Reading> {
                                  auto area = web(client);
                                  if (!area) return std::nullopt;
                                  Reading shown = readTree(*area);
                                  auto current = qwenLocalModeControl(shown);
                                  if (!current || !isOn(*current)) return std::nullopt;
                                  return shown;
                                });
  if (!on) fail("未进入千问本地模式。");
  return on;
}

Element newTraeTaskButton(Client& client) {
  for (int attempt = 1; attempt <= kHoverAttempts; ++attempt) {
    Element scope = namedScope(client);
    // The row as finding it read it: its add button, else its title to hover.
    const Reading row = scopeReading(client, scope);
    if (auto button = addButtonIn(row)) return *button;
    // TRAE shows the row's buttons only under the pointer. A hover that fails the first time
    // is tried again on a freshly found row.
    try {
      hoverTraeRow(client, row);
    } catch (const Step&) {
      if (attempt == kHoverAttempts) throw;
      continue;
    }
    auto shown = platform::pollUntil(client.desktop, kRevealTimeout, kSlice,
                                     "the project's add button", [&] { return addButton(scope); });
    if (shown) return *shown;
  }
  if (auto button = addButton(namedScope(client))) return *button;
  fail("悬停后仍未找到「" + client.request.project + "」项目行的会话加号。");
}

void prepare(Client& client) {
  const std::string& provider = client.request.provider;
  if (provider == "trae") {
    // The draft guard reads the whole page (the composer input must be the only one); that
    // reading is the page in which the project's row is looked for next.
    Reading page = pageReading(client);
    refuseDraft(page);
    client.pageReading = std::move(page);
    return openNewTraeSession(client);
  }
  StartPage page = readStartPage(client);
  refuseDraft(page.reading);
  // Turning Qwen's local mode on changes the page: what it shows afterwards is the page the
  // mode was confirmed in.
  if (provider == "qianwen")
    if (auto shown = qwenLocalMode(client, &page.reading)) page = startPageOf(std::move(*shown));
  chooseProjectInPicker(client, page);
}

}  // namespace courier
