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

bool isDisabled(Look& look, const Element& element) {
  return look.attribute(element, "AXEnabled").truth() == false;
}

bool isActionableRole(std::string_view elementRole) {
  return std::find(kActionableRoles.begin(), kActionableRoles.end(), elementRole) !=
         kActionableRoles.end();
}

void pressTrae(Client& client, const Element& element) {
  client.newLook();
  assertFront(client);
  if (platform::performAction(element, "AXPress") != platform::kAXErrorSuccess)
    fail("TRAE Agent 中的会话控件无法打开。");
}

void click(Client& client, const std::optional<Element>& element) {
  assertFront(client);
  if (!element) fail(kControlMissing);
  if (isDisabled(client.look, *element)) fail(kControlMissing);
  auto at = point(*element);
  if (!at) fail("客户端控件当前不可点击。");
  if (platform::showsAt(client.desktop, *at, *element, kMostAncestors)) {
    client.newLook();
    // Events the input service refuses are no click: nothing was done.
    if (!platform::click(client.desktop, *at)) fail("客户端控件当前不可点击。");
    return;
  }
  // Covered or moved: a link is never pressed blind, other controls are pressed instead.
  if (client.look.attribute(*element, "AXRole").text() == "AXLink") fail(kMoved);
  client.newLook();
  if (platform::performAction(*element, "AXPress") != platform::kAXErrorSuccess) fail(kMoved);
}

std::optional<platform::Point> hoverPoint(Client& client, const Element& title,
                                          const std::optional<Element>& header) {
  auto rect = platform::readFrame(title);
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

void hoverTraeRow(Client& client, const Element& row) {
  const auto found = firstWhere(
      client.look, row, [](const Entry& entry) { return entry.hasExactly(kGroupTitleClass); });
  if (!found) fail("未找到 TRAE 项目标题。");
  const Element title = *found;
  // The header: the title's ancestors as the walk saw them, then above the row.
  const auto header = firstInAncestry(
      client.look, title, [](const Entry& entry) { return entry.hasExactly(kRowHeaderClass); });
  client.newLook();
  assertFront(client);

  // A point found at once is hovered at once; the wait starts only after the scroll request.
  auto at = hoverPoint(client, title, header);
  if (!at) {
    platform::setAttribute(title, "AXFocused", true);
    platform::performAction(title, "AXScrollToVisible");
    at = waitFor(client, kHoverTimeout, "the hovered row showing its controls",
                 [&] { return hoverPoint(client, title, header); });
  }
  if (!at) fail("TRAE 项目标题被遮挡或已移出可见区域。");
  assertFront(client);
  platform::hover(client.desktop, *at);
}

bool isControlLabelled(const Entry& entry, const std::vector<std::string>& names) {
  return isActionableRole(entry.role) && entry.labelled(names);
}

std::optional<Element> firstControl(Look& look, const Element& root,
                                    const std::vector<std::string>& names) {
  return firstWhere(look, root,
                    [&](const Entry& entry) { return isControlLabelled(entry, names); });
}

std::optional<Element> firstControl(const WalkRecord& record,
                                    const std::vector<std::string>& names) {
  for (const Entry& entry : record.entries)
    if (isControlLabelled(entry, names)) return entry.element;
  return std::nullopt;
}

bool isInput(Look& look, const Entry& entry) {
  return entry.role == "AXTextArea" && !isDisabled(look, entry.element);
}

InputSearch inputIn(Look& look, const Element& root) {
  std::optional<size_t> found;
  bool several = false;
  InputSearch search;
  size_t at = 0;
  search.record = walkRecord(look, root, [&](const Entry& entry) {
    const size_t i = at++;
    if (!isInput(look, entry)) return false;
    several = found.has_value();
    found = i;
    return several;
  });
  if (!several) search.at = found;
  return search;
}

bool blank(Look& look, const Element& element) {
  auto value = clean(look.attribute(element, "AXValue").text().value_or(""));
  if (value.empty()) return true;
  if (value == look.attribute(element, "AXPlaceholderValue").text().value_or("")) return true;
  return std::find(kPlaceholders.begin(), kPlaceholders.end(), value) != kPlaceholders.end();
}

}  // namespace courier
