#include "pruner/project.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include <pwd.h>
#include <unistd.h>

#include "platform/ax.h"
#include "platform/bundle.h"
#include "platform/input.h"
#include "platform/text.h"

namespace pruner {

namespace {

const Labels& kRowRoles = lasting({"AXGroup", "AXRow", "AXListItem"});
const Labels& kNameFieldLabels = lasting({"项目名称", "Project name"});
const Labels& kLocalRemovalLabels = lasting({"Remove local project", "移除本地项目"});
const Labels& kSourcePrefixes = lasting({"Remove ", "移除 "});
const Labels& kTooltipSubroles = lasting({"AXHelpTag", "AXUserInterfaceTooltip"});
// The texts that may show a path, in the order they are tried.
const Labels& kRootTextNames = lasting({"AXValue", "AXTitle", "AXDescription", "AXHelp"});

constexpr double kPointerLeft = 2.0;  // points the user must have moved the pointer by

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A row counts when it is a list item: by its role or subrole, or by lying in a list, directly
// or through one group.
bool isListItem(const Element& row, const std::string& role, const std::string& subrole) {
  if (role == "AXListItem" || subrole == "AXListItem") return true;
  auto container = unbroken(readAttribute(row, "AXParent")).element();
  if (!container) return false;
  auto facts = unbroken(readRow(*container, {"AXRole", "AXParent"}));
  std::string containerRole = textIn(facts, "AXRole");
  if (containerRole == "AXGroup") {
    container = facts["AXParent"].element();
    if (!container) return false;
    containerRole = unbroken(readAttribute(*container, "AXRole")).text().value_or("");
  }
  return containerRole == "AXList";
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return {};
}

// The path of a plain file URL ("file:" already seen): no user, password, port, query or
// fragment, a host that is empty or "localhost", valid percent escapes. Unlike the kit's
// pathOfFileUrl, the path is kept exactly as written (a trailing slash included), since the
// comparison must not fold anything.
std::optional<std::string> plainFileUrlPath(const std::string& text) {
  std::string rest = text.substr(5);
  for (unsigned char c : rest)
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
        c == '`' || c == '{' || c == '|' || c == '}')
      return std::nullopt;  // not a URL at all
  if (rest.find('?') != std::string::npos || rest.find('#') != std::string::npos)
    return std::nullopt;
  if (startsWith(rest, "//")) {
    size_t end = rest.find('/', 2);
    std::string authority = rest.substr(2, end == std::string::npos ? end : end - 2);
    if (authority.find('@') != std::string::npos || authority.find(':') != std::string::npos)
      return std::nullopt;
    if (!authority.empty() && authority != "localhost") return std::nullopt;
    rest = end == std::string::npos ? "" : rest.substr(end);
  }
  return platform::percentDecoded(rest, platform::StrayPercent::Refuse);
}

bool isTooltip(const std::string& role, const std::string& subrole) {
  return role == "AXHelpTag" || equalsAny(subrole, kTooltipSubroles);
}

std::vector<Element> tooltips(const Element& window, Deadline deadline, Look* look) {
  return findAll(
      {window},
      [](const Element&, const std::string& role, const std::string& subrole) {
        return isTooltip(role, subrole);
      },
      deadline, look);
}

bool showsRootIn(const platform::Row& texts, const std::string& root) {
  for (const auto& name : texts.names())
    if (showsRoot(textIn(texts, name), root)) return true;
  return false;
}

// For each list, whether one of the item's label attributes, trimmed at both ends, is in it.
std::vector<bool> itemIsOneOf(const Element& item, const std::vector<const Labels*>& lists,
                              Look* look) {
  std::vector<bool> is(lists.size(), false);
  const platform::Row texts = unbroken(readRow(item, kLabelNames, look));
  for (const auto& name : kLabelNames) {
    std::string trimmed = platform::trim(textIn(texts, name));
    for (size_t i = 0; i < lists.size(); ++i)
      if (equalsAny(trimmed, *lists[i])) is[i] = true;
  }
  return is;
}

// What one search of the edit dialog gathers: the source buttons (with their labels), the texts
// that show the root, and the static texts carrying the folder's name.
struct DialogTexts {
  std::vector<Element> sources, rootTexts, nameLabels;
  std::map<uint64_t, platform::Row> sourceLabels;
};

DialogTexts dialogTexts(const Element& dialog, const std::string& root, const Labels& folderLabel,
                        Deadline deadline, Look* look) {
  DialogTexts found;
  findAll(
      {dialog},
      [&](const Element& e, const std::string& role, const std::string&) {
        if (equalsAny(role, kButtonRoles)) {
          auto texts = unbroken(readRow(e, kLabelNames, look));
          if (anyEquals(texts, kLabelNames, kLocalRemovalLabels)) return false;
          for (const auto& name : kLabelNames) {
            std::string label = textIn(texts, name);
            if (startsWith(label, kSourcePrefixes[0]) || startsWith(label, kSourcePrefixes[1])) {
              found.sources.push_back(e);
              found.sourceLabels[e.id] = texts;
              break;
            }
          }
        } else if (equalsAny(role, kTextRoles)) {
          auto texts = unbroken(readRow(e, kRootTextNames, look));
          if (showsRootIn(texts, root)) found.rootTexts.push_back(e);
          if (role == "AXStaticText" && anyEquals(texts, kLabelNames, folderLabel))
            found.nameLabels.push_back(e);
        }
        return false;
      },
      deadline, look);
  return found;
}

void movePointer(platform::Platform& desktop, platform::Point to) {
  if (!platform::hover(desktop, to)) fail("无法显示 Codex 的完整目录提示。");
}

}  // namespace

Labels actionLabels(const std::string& name) {
  return labels(name, "Project actions for {}", "{} 的项目操作");
}

Survey survey(const Element& application, const Labels& actionLabels, const std::string& name,
              Deadline deadline) {
  const Labels nameLabel = {name};
  Survey found;
  found.windows = windows(application);
  findAll(
      overlayStarts(application, found.windows),
      [&](const Element& e, const std::string& role, const std::string& subrole) {
        noteOverlay(found.open, e, role, subrole);
        if (equalsAny(role, kButtonRoles)) {
          if (pruner::hasLabel(e, actionLabels)) found.actionButtons.push_back(e);
        } else if (equalsAny(role, kRowRoles)) {
          if (pruner::hasLabel(e, nameLabel) && isListItem(e, role, subrole))
            found.rows.push_back(e);
        }
        return false;
      },
      deadline);
  return found;
}

Trigger locateProject(const Survey& survey) {
  if (!survey.actionButtons.empty())
    return {one(survey.actionButtons, "Codex 中有重名项目操作，无法唯一确认目标。"), false};
  if (survey.rows.empty()) throw ProjectNotVisible();
  return {one(survey.rows, "请在 Codex 窗口展开侧栏并显示目标项目；Corvane需要唯一匹配的项目行。"),
          true};
}

std::optional<Element> shownWindow(const Element& trigger, const std::vector<Element>& shown) {
  std::optional<Element> window = unbroken(readAttribute(trigger, "AXWindow")).element();
  if (!window && shown.size() == 1) window = shown.front();
  if (!contains(shown, window)) return std::nullopt;
  return window;
}

void verifyExposedId(const Element& trigger, const Element& window, const std::string& projectId) {
  std::optional<Element> at = trigger;
  for (int level = 0; at && level < 18; ++level) {
    if (sameElement(at, window)) return;
    auto facts = unbroken(readRow(*at, {"AXIdentifier", "AXDOMIdentifier", "AXParent"}));
    for (const char* name : {"AXIdentifier", "AXDOMIdentifier"}) {
      std::string identifier = textIn(facts, name);
      for (const char* prefix : {"project:", "codex:project:"}) {
        if (!startsWith(identifier, prefix)) continue;
        if (identifier.substr(std::string(prefix).size()) != projectId)
          fail("Codex 项目行的编号已变化。");
      }
    }
    at = facts["AXParent"].element();
  }
}

bool showsRoot(const std::string& text, const std::string& root) {
  std::string path = text;
  if (startsWith(path, "~/")) {
    path = homeFolder() + "/" + path.substr(2);
  } else if (startsWith(path, "file:")) {
    auto urlPath = plainFileUrlPath(path);
    if (!urlPath) return false;
    path = *urlPath;
  }
  if (!startsWith(path, "/")) return false;
  return platform::nfc(path) == platform::nfc(root);
}

bool isRootText(const Element& element, const std::string& root, Look* look) {
  return showsRootIn(unbroken(readRow(element, kRootTextNames, look)), root);
}

Element nameInput(const Element& dialog, const std::string& name, Deadline deadline, Look* look) {
  auto fields = findAll(
      {dialog},
      [&](const Element& e, const std::string& role, const std::string&) {
        if (role != "AXTextField") return false;
        auto texts = unbroken(readRow(e, kLabelNames, look));
        return anyEquals(texts, kLabelNames, kNameFieldLabels) && texts["AXValue"].text() == name;
      },
      deadline, look);
  return one(fields, "Codex 项目编辑框的名称与目标项目不一致。");
}

void verifyRoot(platform::Platform& desktop, const Element& dialog, const Element& application,
                const platform::RunningApp& codex, const std::string& root, Deadline deadline,
                Look* look) {
  const std::string folder = platform::lastPathComponent(root);
  const DialogTexts found = dialogTexts(dialog, root, {folder}, deadline, look);
  Element source = one(found.sources, "Codex 项目需要恰有一个源文件夹才能核对目录。");
  Labels expected = labels(folder, "Remove {}", "移除 {}");
  Labels full = labels(root, "Remove {}", "移除 {}");
  expected.insert(expected.end(), full.begin(), full.end());
  if (!anyEquals(found.sourceLabels.at(source.id), kLabelNames, expected))
    fail("Codex 项目编辑框显示了不同的源目录。");
  if (!found.rootTexts.empty()) return;

  // The full path is not on screen: hover the folder's name for its tooltip.
  Element nameLabel = one(found.nameLabels, "Codex 的项目编辑框没有显示对应的源目录。已保留项目。");
  std::optional<Element> window = unbroken(readAttribute(dialog, "AXWindow", look)).element();
  if (!window) window = one(windows(application, look), "无法核对编辑框所在的窗口。");
  std::vector<Element> before = tooltips(*window, deadline, look);
  const auto home = desktop.pointerLocation();
  if (!home) fail("无法读取鼠标位置。");
  const platform::Point centre = centerOf(nameLabel);
  front(desktop, codex);
  movePointer(desktop, centre);

  auto isNew = [&](const Element& tip) {
    for (const Element& old : before)
      if (old == tip) return false;
    return true;
  };
  std::exception_ptr failure;
  try {
    waitFor(desktop, "无法从 Codex 的目录提示核对完整路径。已保留项目。",
            "the project's full path in Codex's folder tooltip", deadline, [&](Look& look) -> bool {
              if (!isActive(desktop, codex)) fail(kInactive);
              // One look a try: the dialog check walks the windows, and the search of the dialog's
              // window for tooltips takes its answers from that walk.
              if (!sameElement(onlyDialog(application, deadline, &look), dialog))
                fail("Codex 的项目编辑框已改变。");
              if (isRootText(nameLabel, root, &look)) return true;
              for (const Element& tip : tooltips(*window, deadline, &look)) {
                if (!isNew(tip)) continue;
                if (isRootText(tip, root, &look)) return true;
                bool inside =
                    !findAll(
                         {tip},
                         [&](const Element& e, const std::string& role, const std::string&) {
                           return equalsAny(role, kTextRoles) && isRootText(e, root, &look);
                         },
                         deadline, &look)
                         .empty();
                if (inside) return true;
              }
              return false;
            });
  } catch (...) {
    failure = std::current_exception();
  }

  // The pointer goes back only when it is still where the hover put it.
  const auto now = desktop.pointerLocation();
  if (!now) fail("无法读取鼠标位置。");
  if (std::hypot(now->x - centre.x, now->y - centre.y) < kPointerLeft) movePointer(desktop, *home);
  if (failure) std::rethrow_exception(failure);
}

bool focusedTrigger(const Element& application, const Element& trigger) {
  // Codex answered where the focus is (with an element or without one): that answer decides.
  auto focused = unbroken(readAttribute(application, "AXFocusedUIElement"));
  if (focused.code() == platform::kAXErrorSuccess) return sameElement(focused.element(), trigger);
  return unbroken(readAttribute(trigger, "AXFocused")).truth() == true;
}

std::vector<Element> menuChoices(const Element& menu, const Labels& labels, Deadline deadline,
                                 Look* look) {
  return findAll(
      {menu},
      [&](const Element& e, const std::string& role, const std::string&) {
        return role == "AXMenuItem" && itemIsOneOf(e, {&labels}, look).front();
      },
      deadline, look);
}

MenuItems menuItems(const Element& menu, Deadline deadline, Look* look) {
  MenuItems found;
  findAll(
      {menu},
      [&](const Element& e, const std::string& role, const std::string&) {
        if (role != "AXMenuItem") return false;
        auto is = itemIsOneOf(e, {&kFinderItems, &kEditItems, &kRemoveItems}, look);
        if (is[0]) found.finder.push_back(e);
        if (is[1]) found.edit.push_back(e);
        if (is[2]) found.remove.push_back(e);
        return false;
      },
      deadline, look);
  return found;
}

std::vector<Element> locateMenuItem(const Element& menu, Deadline deadline, Look* look) {
  return menuChoices(menu, kEditItems, deadline, look);
}

}  // namespace pruner
