#include "panel/client.h"

#include "panel/pilot_error.h"
#include "platform/client.h"

namespace panel {

bool isFront(platform::Platform& desktop, const ClientHandle& client) {
  return platform::isFrontmost(desktop, client.pid);
}

void key(platform::Platform& desktop, const ClientHandle& client, KeyStroke stroke) {
  if (!isFront(desktop, client)) fail("窗口已切换，已停止代选目录。");
  platform::pressKey(desktop, stroke);
}

}  // namespace panel
