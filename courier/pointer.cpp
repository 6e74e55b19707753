#include "courier/pointer.h"

#include <algorithm>
#include <array>

#include "courier/page_classes.h"
#include "courier/step.h"
#include "platform/input.h"
#include "platform/polling.h"

namespace courier {

namespace {

constexpr std::array<std::string_view, 9> kActionableRoles = {
    "AXButton",   "AXPopUpButton",   "AXLink",   "AXCheckBox", "AXRadioButton",
    "AXMenuItem", "AXMenuItemRadio", "AXOption", "AXTab"};
constexpr std::array<std::string_view, 4> kPlaceholders = {
    "@调用连接/技能，添加文件", "今天帮你做些什么？@ 添加上下文，/调用技能与指令",
    "发消息或按住空格说话...", "发消息或创建任务... / 使用技能 @ 添加资料"};

constexpr double kMostHoverInset = 18;
constexpr double kHoverTimeout = 1;

constexpr const char* kControlMissing = "客户端未显示所需的项目或会话控件。";
constexpr const char* kMoved = "目标控件已移动，请重试。";

}  // namespace

bool isDisabled(const Element& element) {
  return truth(element, "AXEnabled") == false;
}

bool isActionableRole(std::string_view elementRole) {
  return std::find(kActionableRoles.begin(), kActionableRoles.end(), elementRole) !=
         kActionableRoles.end();
}

void pressTrae(Client& client, const Element& element) {
  client.forgetReadings();
  assertFront(client);
  if (platform::performAction(element, "AXPress") != platform::kAXErrorSuccess)
    fail("TRAE Agent 中的会话控件无法打开。");
}

void click(Client& client, const std::optional<Element>& element) {
  client.forgetReadings();
  assertFront(client);
  if (!element) fail(kControlMissing);
  if (isDisabled(*element)) fail(kControlMissing);
  auto at = point(*element);
  if (!at) fail("客户端控件当前不可点击。");
  if (platform::showsAt(client.desktop, *at, *element, kMostAncestors)) {
    // Events the input service refuses are no click: nothing was done.
    if (!platform::click(client.desktop, *at)) fail("客户端控件当前不可点击。");
    return;
  }
  // Covered or moved: a link is never pressed blind, other controls are pressed instead.
  if (role(*element) == "AXLink") fail(kMoved);
  if (platform::performAction(*element, "AXPress") != platform::kAXErrorSuccess) fail(kMoved);
}

std::optional<platform::Point> hoverPoint(Client& client, const Element& title,
                                          const std::optional<Element>& header) {
  auto rect = frame(title);
  if (!rect) return std::nullopt;
  platform::Point at{rect->x + std::min(rect->width * 0.5, kMostHoverInset),
                     rect->y + rect->height / 2};
  // What the screen shows there: the title or one of its descendants (the climb from the hit
  // element stops at the title), or the header itself.
  auto hit = platform::elementShownAt(client.desktop, at);
  if (platform::reaches(hit, title, kMostAncestors)) return at;
  if (header && hit && *hit == *header) return at;
  return std::nullopt;
}

namespace {

bool isRowTitle(const Read& r) {
  return r.hasExactly(kGroupTitleClass);
}

std::optional<size_t> titleIn(const Reading& row) {
  for (size_t i = 0; i < row.entries.size(); ++i)
    if (isRowTitle(row.entries[i])) return i;
  return std::nullopt;
}

void hoverTitleOf(Client& client, const Reading& row) {
  const auto titleAt = titleIn(row);
  if (!titleAt) fail("未找到 TRAE 项目标题。");
  const Element title = row.entries[*titleAt].element;
  // The header: the title's ancestors inside the row as read, then above it.
  const auto header = firstInAncestry(
      row, *titleAt, [](const Read& entry) { return entry.hasExactly(kRowHeaderClass); });
  client.forgetReadings();
  assertFront(client);

  // A point found at once is hovered at once; the wait starts only after the scroll request.
  auto at = hoverPoint(client, title, header);
  if (!at) {
    platform::setAttribute(title, "AXFocused", true);
    platform::performAction(title, "AXScrollToVisible");
    at = platform::pollUntil(client.desktop, kHoverTimeout, kSlice,
                             "the hovered row showing its controls",
                             [&] { return hoverPoint(client, title, header); });
  }
  if (!at) fail("TRAE 项目标题被遮挡或已移出可见区域。");
  assertFront(client);
  platform::hover(client.desktop, *at);
}

}  // namespace

void hoverTraeRow(Client& client, const Element& row) {
  hoverTitleOf(client, readTreeUntil(row, isRowTitle));
}

void hoverTraeRow(Client& client, const Reading& row) {
  // A reading cut short may end before the title: the row itself is walked for it.
  if (!titleIn(row) && !row.complete && !row.stopped && !row.entries.empty())
    return hoverTraeRow(client, row.entries.front().element);
  hoverTitleOf(client, row);
}

std::optional<Element> controlLabelled(const std::vector<Element>& list,
                                       const std::vector<std::string>& names) {
  for (const auto& element : list)
    if (isActionableRole(role(element)) && match(element, names)) return element;
  return std::nullopt;
}

std::optional<Element> firstControl(const Element& root, const std::vector<std::string>& names) {
  std::optional<Element> found;
  walkRead(root, [&](const Read& r) {
    if (isActionableRole(r.role) && r.labelled(names)) found = r.element;
    return found.has_value();
  });
  return found;
}

std::optional<Element> controlIn(const Reading& reading, const std::vector<std::string>& names) {
  for (const auto& r : reading.entries)
    if (isActionableRole(r.role) && r.labelled(names)) return r.element;
  return std::nullopt;
}

std::optional<Element> input(const std::vector<Element>& list) {
  std::optional<Element> found;
  for (const auto& element : list) {
    if (role(element) != "AXTextArea" || isDisabled(element)) continue;
    if (found) return std::nullopt;
    found = element;
  }
  return found;
}

std::optional<Element> inputIn(const Element& root) {
  std::optional<Element> found;
  bool several = false;
  walkRead(root, [&](const Read& r) {
    if (r.role != "AXTextArea" || isDisabled(r.element)) return false;
    several = found.has_value();
    found = r.element;
    return several;
  });
  if (several) return std::nullopt;
  return found;
}

std::optional<Element> inputIn(const Reading& reading) {
  auto at = inputAt(reading);
  if (!at) return std::nullopt;
  return reading.entries[*at].element;
}

std::optional<size_t> inputAt(const Reading& reading) {
  std::optional<size_t> found;
  for (size_t i = 0; i < reading.entries.size(); ++i) {
    const Read& r = reading.entries[i];
    if (r.role != "AXTextArea" || isDisabled(r.element)) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

bool blank(const Element& element) {
  auto value = clean(text(element, "AXValue"));
  if (value.empty()) return true;
  if (value == text(element, "AXPlaceholderValue")) return true;
  return std::find(kPlaceholders.begin(), kPlaceholders.end(), value) != kPlaceholders.end();
}

}  // namespace courier
