// A picture of the screen as SVG: windows in stacking order, element frames outlined by role,
// their labels, the focused element, the pointer, and optionally the element and point a tool
// is about to act on. A pure function of the Screen, so the same screen gives the same bytes.
#pragma once

#include <optional>
#include <string>

#include "simdesk/screen.h"

namespace simdesk {

// What a tool is about to act on, drawn over the picture.
struct Mark {
  std::optional<Rect> frame;             // the acted element
  std::optional<platform::Point> point;  // where a mouse event goes
};

std::string svg(const Screen& screen, const Mark& mark = {});

}  // namespace simdesk
