#include "platform/input.h"

#include "platform/ax.h"

namespace platform {

namespace {

// The down and the up event of one key, posted together or not at all.
bool strike(Platform& desktop, KeyEvent down, std::optional<Pid> pid) {
  KeyEvent up = down;
  down.down = true;
  up.down = false;
  return desktop.postKeyEvents({down, up}, pid);
}

}  // namespace

bool pressKey(Platform& desktop, KeyStroke stroke, std::optional<Pid> pid) {
  return strike(desktop, {stroke.keyCode, true, stroke.flags, {}}, pid);
}

bool typeText(Platform& desktop, const std::string& text, std::optional<Pid> pid) {
  return strike(desktop, {0, true, 0, text}, pid);
}

bool click(Platform& desktop, Point at) {
  return desktop.postMouseEvents({{MouseType::LeftDown, at}, {MouseType::LeftUp, at}});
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
