// Synthetic input and the hit test that confirms what the screen shows before input lands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct KeyStroke {
  uint16_t keyCode = 0;
  uint64_t flags = 0;
};

// Key down, then key up, with the stroke's flags; to `pid`, or at the event tap when empty.
// Both events are made before either is posted: false, and nothing posted, when one cannot be.
bool pressKey(Platform& desktop, KeyStroke stroke, std::optional<Pid> pid = std::nullopt);
// Types `text` as one key-down and key-up pair carrying it (key code 0), made as pressKey's.
bool typeText(Platform& desktop, const std::string& text, std::optional<Pid> pid = std::nullopt);
// A left-button down and up at `at`, without delay between them; both made before either is
// posted, none posted when one cannot be.
bool click(Platform& desktop, Point at);
// One mouse-moved event at `at`.
bool hover(Platform& desktop, Point at);

// The element the system-wide hit test finds at `at`; none when it finds nothing.
std::optional<Element> elementShownAt(Platform& desktop, Point at);
// What is shown at `at`: the element found and its ancestors, nearest first, at most
// `mostEntries` entries (empty when nothing is found).
std::vector<Element> shownAt(Platform& desktop, Point at, size_t mostEntries);
// `element` is what is shown at `at`, or one of its ancestors within `mostEntries` entries; the
// climb stops at `element`, so no ancestor above it is read.
bool showsAt(Platform& desktop, Point at, const Element& element, size_t mostEntries);

}  // namespace platform
