// The client a run attached to, and the three ways folder-enlister acts on it: the frontmost
// check, a press, and a real pointer click on a menu item.
#pragma once

#include "platform/platform.h"

namespace enlister {

struct Client {
  platform::Platform& desktop;
  platform::Pid pid = 0;
};

// Fails with the switched-window message unless the client is the frontmost application.
void ensureFront(const Client& client);
// Presses an enabled control while the client is frontmost, or fails.
void press(const platform::Element& control, const Client& client);
// Clicks the menu item with a left-button down and up at its centre, once the hit test shows
// that the item is what lies there and the client is still frontmost; otherwise fails and
// posts nothing.
void clickMenu(const platform::Element& item, const Client& client);

}  // namespace enlister
