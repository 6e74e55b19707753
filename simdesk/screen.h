// What a person sees of the desktop at one moment: the shown windows and app-level menus in
// stacking order with the elements in them, the focus and the pointer. A plain value, taken
// from the model (Desktop::screen) and drawn by picture.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "simdesk/scene.h"

namespace simdesk {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct ShownElement {
  NodeId id = 0;
  std::string key;  // its scene key, "" when it has none
  std::string role;
  std::string subrole;
  std::string label;         // what a person reads on it: title, value, description, placeholder
  bool placeholder = false;  // the label is the placeholder of an empty field
  std::optional<Rect> frame;
  int depth = 0;  // 0: the window or menu itself
  bool focused = false;
  bool disabled = false;
  bool selected = false;
};

// A window or an app-level menu, with its shown elements in document order (the first is the
// window itself; a later element is drawn above an earlier one, as hit testing sees them).
struct ShownWindow {
  platform::Pid pid = 0;
  std::string app;  // the app's scene key
  bool menu = false;
  bool focusedWindow = false;  // its app's focused window
  bool frontApp = false;       // its app is frontmost
  std::vector<ShownElement> elements;
};

struct Screen {
  std::vector<ShownWindow> windows;  // back to front: the last one is on top
  platform::Point pointer;
};

}  // namespace simdesk
