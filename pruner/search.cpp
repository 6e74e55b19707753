#include "pruner/search.h"

#include <algorithm>

#include "platform/ax.h"
#include "platform/client.h"
#include "platform/tree.h"

namespace pruner {

namespace {

constexpr const char* kAccessibilityBroken =
    "无法读取 Codex 的辅助功能界面。请确认 Codex 正常运行后重试。";

bool isDialog(const std::string& role, const std::string& subrole) {
  return equalsAny(role, kDialogRoles) || equalsAny(subrole, kDialogSubroles);
}

}  // namespace

platform::Answer unbroken(platform::Answer answer) {
  if (answer.failed()) fail(kAccessibilityBroken);
  return answer;
}

platform::Row unbroken(platform::Row row) {
  for (const auto& name : row.names())
    if (row[name].failed()) fail(kAccessibilityBroken);
  return row;
}

std::string textIn(const platform::Row& row, const std::string& name) {
  return row[name].text().value_or("");
}

bool anyEquals(const platform::Row& row, const Labels& names, const Labels& labels) {
  for (const auto& name : names)
    if (equalsAny(textIn(row, name), labels)) return true;
  return false;
}

bool equalsAny(const std::string& text, const Labels& labels) {
  return !text.empty() && std::find(labels.begin(), labels.end(), text) != labels.end();
}

Labels labels(const std::string& name, const std::string& english, const std::string& chinese) {
  auto fill = [&](std::string pattern) {
    std::string out;
    for (size_t at = 0;;) {
      size_t hole = pattern.find("{}", at);
      if (hole == std::string::npos) return out + pattern.substr(at);
      out += pattern.substr(at, hole - at) + name;
      at = hole + 2;
    }
  };
  return {fill(english), fill(chinese)};
}

bool hasLabel(const Element& element, const Labels& labels, Look* look) {
  // Unlike the kit's hasLabel, the three are read in one request, and a broken one fails the
  // operation: a label that could not be read is not a label that is not there.
  return anyEquals(unbroken(readRow(element, kLabelNames, look)), kLabelNames, labels);
}

std::vector<Element> windows(const Element& application, Look* look) {
  return unbroken(readAttribute(application, "AXWindows", look))
      .elements(platform::ListPolicy::Lenient)
      .value_or(std::vector<Element>{});
}

std::vector<Element> findAll(const std::vector<Element>& starts, const Predicate& predicate,
                             Deadline deadline, Look* look) {
  platform::WalkRules rules;
  rules.order = platform::WalkOrder::DepthFirstLastChildFirst;
  rules.mostNodes = kSearchLimit + 1;  // a search fails once more than 6500 were visited
  rules.children = platform::ListPolicy::Lenient;
  rules.visitOnce = true;
  rules.deadline = deadline;
  rules.attributes = {"AXRole", "AXSubrole", "AXChildren"};
  rules.look = look;

  std::vector<Element> found;
  const char* broken = nullptr;
  platform::Walked walked = platform::walk(starts, rules, [&](const platform::WalkNode& node) {
    if (node.row.error() == platform::kAXErrorInvalidUIElement) return platform::WalkStep::Skip;
    if (node.row.error() != platform::kAXErrorSuccess) {
      broken = "Codex 界面已变化，请重试。";
      return platform::WalkStep::Stop;
    }
    if (!node.row.complete()) {
      broken = "无法核对 Codex 窗口。";
      return platform::WalkStep::Stop;
    }
    if (node.role == "AXMenuBar") return platform::WalkStep::Skip;
    std::string subrole = textIn(node.row, "AXSubrole");
    if (predicate(node.element, node.role, subrole)) found.push_back(node.element);
    return platform::WalkStep::Enter;
  });
  if (broken) fail(broken);
  if (walked.end == platform::WalkEnd::LimitReached ||
      walked.end == platform::WalkEnd::DeadlinePassed)
    fail("Codex 界面过大或响应超时，请显示目标项目后重试。");
  return found;
}

bool containsText(const Element& element, const Labels& labels, Deadline deadline, Look* look) {
  if (pruner::hasLabel(element, labels, look)) return true;
  return !findAll(
              {element},
              [&](const Element& e, const std::string& role, const std::string&) {
                return equalsAny(role, kTextRoles) && pruner::hasLabel(e, labels, look);
              },
              deadline, look)
              .empty();
}

std::vector<Element> buttons(const Element& element, const Labels& labels, Deadline deadline,
                             Look* look) {
  return findAll(
      {element},
      [&](const Element& e, const std::string& role, const std::string&) {
        return equalsAny(role, kButtonRoles) && pruner::hasLabel(e, labels, look);
      },
      deadline, look);
}

std::vector<Element> dialogs(const Element& application, Deadline deadline, Look* look) {
  return findAll(
      windows(application, look),
      [](const Element&, const std::string& role, const std::string& subrole) {
        return isDialog(role, subrole);
      },
      deadline, look);
}

std::optional<Element> onlyDialog(const Element& application, Deadline deadline, Look* look) {
  return Overlays{dialogs(application, deadline, look), {}}.onlyDialog();
}

std::optional<Element> Overlays::onlyDialog() const {
  if (dialogs.size() > 1) fail("Codex 中有多个对话框，请先完成或关闭后重试。");
  if (dialogs.empty()) return std::nullopt;
  return dialogs.front();
}

// The application's children go in whole rather than after a role read each: the search reads
// every start's role anyway, visits each window once, and never enters a menu bar.
std::vector<Element> overlayStarts(const Element& application, std::vector<Element> windows,
                                   Look* look) {
  std::vector<Element> starts = std::move(windows);
  if (auto children = unbroken(readAttribute(application, "AXChildren", look))
                          .elements(platform::ListPolicy::Lenient))
    starts.insert(starts.end(), children->begin(), children->end());
  // The menu the focused element lies in: the focused element and 11 ancestors at most, one
  // request for the role and the parent of each.
  std::optional<Element> at =
      unbroken(readAttribute(application, "AXFocusedUIElement", look)).element();
  for (int looked = 0; at && looked < 12; ++looked) {
    auto facts = unbroken(readRow(*at, {"AXRole", "AXParent"}, look));
    if (textIn(facts, "AXRole") == "AXMenu") {
      starts.push_back(*at);
      break;
    }
    at = facts["AXParent"].element();
  }
  return starts;
}

void noteOverlay(Overlays& overlays, const Element& element, const std::string& role,
                 const std::string& subrole) {
  if (role == "AXMenu") overlays.menus.push_back(element);
  if (isDialog(role, subrole)) overlays.dialogs.push_back(element);
}

Overlays overlays(const Element& application, Deadline deadline, Look* look) {
  Overlays found;
  findAll(
      overlayStarts(application, windows(application, look), look),
      [&](const Element& e, const std::string& role, const std::string& subrole) {
        noteOverlay(found, e, role, subrole);
        return false;
      },
      deadline, look);
  return found;
}

Element one(const std::vector<Element>& list, const std::string& message) {
  if (list.size() != 1) fail(message);
  return list.front();
}

bool sameElement(const std::optional<Element>& a, const std::optional<Element>& b) {
  return a && b && a->valid() && b->valid() && *a == *b;
}

bool contains(const std::vector<Element>& list, const std::optional<Element>& element) {
  return std::any_of(list.begin(), list.end(),
                     [&](const Element& e) { return sameElement(e, element); });
}

bool underElement(const std::optional<Element>& element, const std::optional<Element>& ancestor) {
  if (!element || !ancestor || !ancestor->valid()) return false;
  return platform::reaches(element, ancestor, 100);
}

platform::Point centerOf(const Element& element) {
  auto frame = platform::readFrame(element);
  if (!frame) fail("无法确定 Codex 项目目录提示的位置。");
  return platform::centre(*frame);
}

bool isActive(platform::Platform& desktop, const platform::RunningApp& codex) {
  return platform::isFrontmost(desktop, codex.pid);
}

void front(platform::Platform& desktop, const platform::RunningApp& codex) {
  if (!isActive(desktop, codex)) fail(kInactive);
}

void press(const std::optional<Element>& element) {
  if (!element || !element->valid()) fail("Codex 中的项目操作不可用。");
  if (unbroken(readAttribute(*element, "AXEnabled")).truth() == false)
    fail("Codex 中的项目操作不可用。");
  platform::AXError pressed = platform::performAction(*element, "AXPress");
  if (pressed != platform::kAXErrorSuccess && pressed != platform::kAXErrorCannotComplete)
    fail("Codex 没有响应所选项目操作，请核对其窗口后重试。");
}

}  // namespace pruner
