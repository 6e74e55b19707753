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

std::optional<platform::Value> attr(const Element& element, const std::string& name,
                                    Reading* seen) {
  auto answer = seen ? seen->attribute(element, name) : platform::copyAttribute(element, name);
  if (answer.ok()) return std::move(answer.value);
  if (platform::isAbsence(answer.error)) return std::nullopt;
  fail(kAccessibilityBroken);
}

std::vector<std::optional<platform::Value>> attrs(const Element& element,
                                                  const std::vector<std::string>& names,
                                                  Reading* seen) {
  std::vector<std::optional<platform::Value>> out(names.size());
  auto answer = seen ? seen->attributes(element, names) : platform::copyAttributes(element, names);
  if (platform::isAbsence(answer.error)) return out;
  if (!answer.ok() || answer.value.size() != names.size()) fail(kAccessibilityBroken);
  for (size_t i = 0; i < names.size(); ++i) {
    if (const auto* slot = answer.value[i].as<platform::ErrorSlot>()) {
      if (!platform::isAbsence(slot->code)) fail(kAccessibilityBroken);
    } else if (!answer.value[i].empty()) {
      out[i] = std::move(answer.value[i]);
    }
  }
  return out;
}

std::string str(const std::optional<platform::Value>& value) {
  if (!value) return {};
  return platform::textOf(*value).value_or("");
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

bool hasLabel(const Element& element, const Labels& labels, Reading* seen) {
  // Unlike the kit's reading, a broken request here fails the operation: a label that could not
  // be read is not a label that is not there.
  static const Labels& kNames = *new Labels(std::begin(platform::kLabelAttributes),
                                            std::end(platform::kLabelAttributes));  // lasting
  for (const auto& value : attrs(element, kNames, seen))
    if (equalsAny(str(value), labels)) return true;
  return false;
}

std::vector<Element> windows(const Element& application, Reading* seen) {
  auto value = attr(application, "AXWindows", seen);
  if (!value) return {};
  return platform::elementsOf(*value, platform::ListPolicy::Lenient)
      .value_or(std::vector<Element>{});
}

std::vector<Element> findAll(const std::vector<Element>& starts, const Predicate& predicate,
                             Deadline deadline, Reading* seen) {
  platform::WalkRules rules;
  rules.order = platform::WalkOrder::DepthFirstLastChildFirst;
  rules.mostNodes = kSearchLimit + 1;  // a search fails once more than 6500 were visited
  rules.children = platform::ListPolicy::Lenient;
  rules.visitOnce = true;
  rules.deadline = deadline;
  rules.attributes = {"AXRole", "AXSubrole", "AXChildren"};
  if (seen)
    rules.read = [seen](const Element& e, const std::vector<std::string>& names) {
      return seen->attributes(e, names);
    };

  std::vector<Element> found;
  const char* broken = nullptr;
  platform::Walked walked = platform::walk(starts, rules, [&](const platform::WalkNode& node) {
    if (node.error == platform::kAXErrorInvalidUIElement) return platform::WalkStep::Skip;
    if (node.error != platform::kAXErrorSuccess) {
      broken = "Codex 界面已变化，请重试。";
      return platform::WalkStep::Stop;
    }
    if (!node.readable) {
      broken = "无法核对 Codex 窗口。";
      return platform::WalkStep::Stop;
    }
    if (node.role == "AXMenuBar") return platform::WalkStep::Skip;
    std::string subrole = platform::textOf(node.values[1]).value_or("");
    if (predicate(node.element, node.role, subrole)) found.push_back(node.element);
    return platform::WalkStep::Enter;
  });
  if (broken) fail(broken);
  if (walked.end == platform::WalkEnd::LimitReached ||
      walked.end == platform::WalkEnd::DeadlinePassed)
    fail("Codex 界面过大或响应超时，请显示目标项目后重试。");
  return found;
}

bool containsText(const Element& element, const Labels& labels, Deadline deadline, Reading* seen) {
  if (pruner::hasLabel(element, labels, seen)) return true;
  return !findAll(
              {element},
              [&](const Element& e, const std::string& role, const std::string&) {
                return equalsAny(role, kTextRoles) && pruner::hasLabel(e, labels, seen);
              },
              deadline, seen)
              .empty();
}

std::vector<Element> buttons(const Element& element, const Labels& labels, Deadline deadline,
                             Reading* seen) {
  return findAll(
      {element},
      [&](const Element& e, const std::string& role, const std::string&) {
        return equalsAny(role, kButtonRoles) && pruner::hasLabel(e, labels, seen);
      },
      deadline, seen);
}

std::vector<Element> dialogs(const Element& application, Deadline deadline, Reading* seen) {
  return findAll(
      windows(application, seen),
      [](const Element&, const std::string& role, const std::string& subrole) {
        return isDialog(role, subrole);
      },
      deadline, seen);
}

std::optional<Element> onlyDialog(const Element& application, Deadline deadline, Reading* seen) {
  return Overlays{dialogs(application, deadline, seen), {}}.onlyDialog();
}

std::optional<Element> Overlays::onlyDialog() const {
  if (dialogs.size() > 1) fail("Codex 中有多个对话框，请先完成或关闭后重试。");
  if (dialogs.empty()) return std::nullopt;
  return dialogs.front();
}

// The application's children go in whole rather than after a role read each: the search reads
// every start's role anyway, visits each window once, and never enters a menu bar.
std::vector<Element> overlayStarts(const Element& application, std::vector<Element> windows,
                                   Reading* seen) {
  std::vector<Element> starts = std::move(windows);
  if (auto children = attr(application, "AXChildren", seen)) {
    auto list = platform::elementsOf(*children, platform::ListPolicy::Lenient)
                    .value_or(std::vector<Element>{});
    starts.insert(starts.end(), list.begin(), list.end());
  }
  // The menu the focused element lies in: the focused element and 11 ancestors at most, one
  // request for the role and the parent of each.
  std::optional<Element> at;
  if (auto focused = attr(application, "AXFocusedUIElement", seen))
    at = platform::elementOf(*focused);
  for (int looked = 0; at && looked < 12; ++looked) {
    auto facts = attrs(*at, {"AXRole", "AXParent"}, seen);
    if (str(facts[0]) == "AXMenu") {
      starts.push_back(*at);
      break;
    }
    at = facts[1] ? platform::elementOf(*facts[1]) : std::nullopt;
  }
  return starts;
}

void noteOverlay(Overlays& overlays, const Element& element, const std::string& role,
                 const std::string& subrole) {
  if (role == "AXMenu") overlays.menus.push_back(element);
  if (isDialog(role, subrole)) overlays.dialogs.push_back(element);
}

Overlays overlays(const Element& application, Deadline deadline, Reading* seen) {
  Overlays found;
  findAll(
      overlayStarts(application, windows(application, seen), seen),
      [&](const Element& e, const std::string& role, const std::string& subrole) {
        noteOverlay(found, e, role, subrole);
        return false;
      },
      deadline, seen);
  return found;
}

Element one(const std::vector<Element>& list, const std::string& message) {
  if (list.size() != 1) fail(message);
  return list.front();
}

bool sameElement(const std::optional<Element>& a, const std::optional<Element>& b) {
  return a && b && a->valid() && b->valid() && *a == *b;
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

bool isActive(platform::Platform& desk, const platform::RunningApp& codex) {
  return platform::isFrontmost(desk, codex.pid);
}

void front(platform::Platform& desk, const platform::RunningApp& codex) {
  if (!isActive(desk, codex)) fail(kInactive);
}

void press(const std::optional<Element>& element) {
  if (!element || !element->valid()) fail("Codex 中的项目操作不可用。");
  auto enabled = attr(*element, "AXEnabled");
  if (enabled && platform::truthOf(*enabled) == false) fail("Codex 中的项目操作不可用。");
  platform::AXError pressed = platform::performAction(*element, "AXPress");
  if (pressed != platform::kAXErrorSuccess && pressed != platform::kAXErrorCannotComplete)
    fail("Codex 没有响应所选项目操作，请核对其窗口后重试。");
}

}  // namespace pruner
