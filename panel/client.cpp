#include "panel/client.h"

#include "panel/pilot_error.h"

namespace panel {

bool isFront(platform::Platform& desk, const ClientHandle& client) {
  auto running = desk.application(client.pid);
  if (!running || running->terminated) return false;
  auto front = desk.frontmostApplication();
  return front && front->pid == client.pid;
}

void key(platform::Platform& desk, const ClientHandle& client, KeyStroke stroke) {
  if (!isFront(desk, client)) fail("窗口已切换，已停止代选目录。");
  for (bool down : {true, false}) {
    platform::KeyEvent event;
    event.keyCode = stroke.keyCode;
    event.down = down;
    event.flags = stroke.flags;
    desk.postKey(event);
  }
}

}  // namespace panel
