#include "enlister/actions.h"

#include "enlister/search.h"
#include "enlister/step_error.h"
#include "platform/ax.h"
#include "platform/client.h"
#include "platform/input.h"

namespace enlister {

namespace {

// The element at the item's centre, then up to five of its ancestors.
constexpr size_t kShownEntries = 6;

constexpr const char* kSwitchedAway = "窗口已切换，已停止向千问添加项目。";
constexpr const char* kControlUnavailable =
    "千问的本地项目控件当前不可用。请先在千问完成登录和本地模式设置。";
constexpr const char* kMenuItemUnplaced = "无法定位千问的「从本地目录选择」。";
constexpr const char* kMenuCovered = "千问的目录菜单已被遮挡。";
constexpr const char* kMenuChanged = "千问的目录菜单已改变，请重试。";

}  // namespace

void ensureFront(const Client& client) {
  if (!platform::isFrontmost(client.desktop, client.pid)) fail(kSwitchedAway);
}

void press(const Element& control, const Client& client) {
  ensureFront(client);
  // An unreadable enabled state counts as disabled.
  if (platform::readAttribute(control, "AXEnabled").bridgedTruth() != true)
    fail(kControlUnavailable);
  if (platform::performAction(control, "AXPress") != platform::kAXErrorSuccess)
    fail(kControlUnavailable);
}

void clickMenu(const Element& item, const Client& client) {
  ensureFront(client);
  // One request for the three facts the click needs.
  auto facts = platform::readRow(item, {"AXEnabled", "AXPosition", "AXSize"});
  if (!facts.complete()) fail(kMenuItemUnplaced);
  auto position = facts["AXPosition"].point();
  auto size = facts["AXSize"].size();
  if (facts["AXEnabled"].bridgedTruth() != true || !position || !size || !(size->width > 0) ||
      !(size->height > 0))
    fail(kMenuItemUnplaced);
  const platform::Point centre =
      platform::centre({position->x, position->y, size->width, size->height});

  // The pointer event lands on whatever is shown there, so the item must be what is shown.
  auto shown = platform::elementShownAt(client.desktop, centre);
  if (!shown) fail(kMenuCovered);
  if (!platform::reaches(shown, item, kShownEntries)) fail(kMenuChanged);

  ensureFront(client);
  if (!platform::click(client.desktop, centre)) fail(kMenuChanged);
}

}  // namespace enlister
