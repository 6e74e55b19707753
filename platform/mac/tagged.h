// Attribute values as the accessibility interface hands them over, in a small tagged form that
// the CoreFoundation side (cf_values.cpp) maps one to one: a CFString is Text, a CFBoolean
// Boolean, a CFNumber Number, an AXValue of the point, size or error kind Point, Size or Error,
// a CFURL Url, an AXUIElement Element, a CFArray List. The rules of the conversion to and from
// platform::Value (what counts as absent, how elements and error slots travel) live here, where
// they are the same on every system.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::mac {

enum class Kind { Unsupported, Text, Boolean, Number, Point, Size, Url, Element, List, Error };

struct Tagged {
  Kind kind = Kind::Unsupported;
  std::string text;  // Text; Url: the URL's absolute text
  bool boolean = false;
  double x = 0, y = 0;        // Number: x; Point: x, y; Size: width x, height y
  Element element;            // Element: pid and handle id (the owner is set by toValue)
  AXError error = 0;          // Error
  std::vector<Tagged> items;  // List
};

// Lists nested deeper than this are cut (their items read as Unsupported), so a client's
// answer cannot run the stack out.
inline constexpr int kMaxListDepth = 64;

// The value a tool sees. Unsupported (a date, a range, a rectangle, data) is an empty value: a
// value of an unexpected kind counts as absent, in a list as an empty item at its place.
// Elements get `owner` as their platform.
Value toValue(const Tagged& tagged, Platform* owner);

// The record to hand to the desktop for a value a tool writes; none for what cannot be written:
// an empty value, an error slot, an element of another platform (or inside a list).
std::optional<Tagged> fromValue(const Value& value, const Platform* owner);

}  // namespace platform::mac
