#include "platform/input.h"

#include "platform/ax.h"

namespace platform {

bool pressKey(Platform& desktop, KeyStroke stroke, std::optional<Pid> pid) {
  bool posted = true;
  for (bool down : {true, false}) {
    KeyEvent event;
    event.keyCode = stroke.keyCode;
    event.down = down;
    event.flags = stroke.flags;
    posted = desktop.postKey(event, pid) && posted;
  }
  return posted;
}

bool typeText(Platform& desktop, const std::string& text, std::optional<Pid> pid) {
  bool posted = true;
  for (bool down : {true, false}) {
    KeyEvent event;
    event.keyCode = 0;
    event.down = down;
    event.text = text;
    posted = desktop.postKey(event, pid) && posted;
  }
  return posted;
}

bool click(Platform& desktop, Point at) {
  bool down = desktop.postMouse({MouseType::LeftDown, at});
  bool up = desktop.postMouse({MouseType::LeftUp, at});
  return down && up;
}

bool hover(Platform& desktop, Point at) {
  return desktop.postMouse({MouseType::Moved, at});
}

std::optional<Element> elementShownAt(Platform& desktop, Point at) {
  auto hit = elementAtPosition(desktop.systemWideElement(), at);
  if (!hit.ok() || !hit.value.valid()) return std::nullopt;
  return hit.value;
}

std::vector<Element> shownAt(Platform& desktop, Point at, size_t mostEntries) {
  return ancestry(elementShownAt(desktop, at), mostEntries);
}

bool showsAt(Platform& desktop, Point at, const Element& element, size_t mostEntries) {
  return reaches(elementShownAt(desktop, at), element, mostEntries);
}

}  // namespace platform
