// Synthetic input, on CoreGraphics events: key events to the HID event tap (the focused
// application) or to one process, typed text carried as the event's Unicode string, left-button
// mouse events and the pointer's location.
#include <vector>

#include "platform/mac/mac_platform.h"

namespace platform::mac {
namespace {

// UTF-8 to the UTF-16 code units a key event carries; none for text that is not UTF-8.
std::optional<std::vector<UniChar>> utf16(const std::string& text) {
  std::vector<UniChar> units;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int length = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    uint32_t cp = length == 1 ? c : c & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<UniChar>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<UniChar>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<UniChar>(cp));
    }
    i += static_cast<size_t>(length);
  }
  return units;
}

CGEventRef keyEvent(const KeyEvent& event) {
  auto text = utf16(event.text);
  if (!text) return nullptr;
  CGEventRef key =
      CGEventCreateKeyboardEvent(nullptr, static_cast<CGKeyCode>(event.keyCode), event.down);
  if (key == nullptr) return nullptr;
  if (!text->empty())
    CGEventKeyboardSetUnicodeString(key, static_cast<UniCharCount>(text->size()), text->data());
  CGEventSetFlags(key, static_cast<CGEventFlags>(event.flags));
  return key;
}

CGEventRef mouseEvent(const MouseEvent& event) {
  CGEventType type = event.type == MouseType::LeftDown ? kCGEventLeftMouseDown
                     : event.type == MouseType::LeftUp ? kCGEventLeftMouseUp
                                                       : kCGEventMouseMoved;
  return CGEventCreateMouseEvent(nullptr, type, CGPointMake(event.at.x, event.at.y),
                                 kCGMouseButtonLeft);
}

// Makes every event first; posts them in order only when all were made. Releases them all.
template <class Event, class Make, class Post>
bool madeThenPosted(const std::vector<Event>& events, Make make, Post post) {
  std::vector<CGEventRef> made;
  for (const auto& event : events) {
    CGEventRef e = make(event);
    if (e == nullptr) break;
    made.push_back(e);
  }
  const bool all = made.size() == events.size();
  for (CGEventRef e : made) {
    if (all) post(e);
    CFRelease(e);
  }
  return all;
}

}  // namespace

bool MacPlatform::postKeyEvents(const std::vector<KeyEvent>& events, std::optional<Pid> pid) {
  return madeThenPosted(events, keyEvent, [&](CGEventRef key) {
    if (pid)
      CGEventPostToPid(*pid, key);
    else
      CGEventPost(kCGHIDEventTap, key);
  });
}

bool MacPlatform::postMouseEvents(const std::vector<MouseEvent>& events) {
  return madeThenPosted(events, mouseEvent,
                        [](CGEventRef mouse) { CGEventPost(kCGHIDEventTap, mouse); });
}

std::optional<Point> MacPlatform::pointerLocation() {
  CGEventRef probe = CGEventCreate(nullptr);
  if (probe == nullptr) return std::nullopt;
  CGPoint at = CGEventGetLocation(probe);
  CFRelease(probe);
  return Point{at.x, at.y};
}

}  // namespace platform::mac
