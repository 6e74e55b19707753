#include "platform/mac/cf_values.h"

#include <optional>
#include <vector>

namespace platform::mac {
namespace {

// What an AXValue holds as `Content`, when it holds a value of `type`.
template <class Content>
std::optional<Content> contentOf(AXValueRef value, AXValueType type) {
  // Content and type must agree: AXValueGetValue writes through an untyped pointer, so a CGSize
  // read as a rectangle would be written past its end.
  Content content{};
  if (!AXValueGetValue(value, type, &content)) return std::nullopt;
  return content;
}

// A point or a size: x and y, or width and height.
void setPair(Tagged& t, Kind kind, double x, double y) {
  t.kind = kind;
  t.x = x;
  t.y = y;
}

Tagged fromCFAt(CFTypeRef value, const std::function<Element(AXUIElementRef)>& handleOf,
                int depth) {
  Tagged t;
  if (value == nullptr) return t;
  CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) {
    t.kind = Kind::Text;
    t.text = utf8(static_cast<CFStringRef>(value));
  } else if (type == CFBooleanGetTypeID()) {
    t.kind = Kind::Boolean;
    t.boolean = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
  } else if (type == CFNumberGetTypeID()) {
    double number = 0;
    if (CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number)) {
      t.kind = Kind::Number;
      t.x = number;
    }
  } else if (type == CFURLGetTypeID()) {
    CFURLRef absolute = CFURLCopyAbsoluteURL(static_cast<CFURLRef>(value));
    if (absolute != nullptr) {
      t.kind = Kind::Url;
      t.text = utf8(CFURLGetString(absolute));
      CFRelease(absolute);
    }
  } else if (type == AXUIElementGetTypeID()) {
    t.kind = Kind::Element;
    t.element = handleOf(static_cast<AXUIElementRef>(value));
  } else if (type == AXValueGetTypeID()) {
    AXValueRef v = static_cast<AXValueRef>(value);
    switch (AXValueGetType(v)) {
      case kAXValueTypeCGPoint:
        if (auto p = contentOf<CGPoint>(v, kAXValueTypeCGPoint))
          setPair(t, Kind::Point, p->x, p->y);
        break;
      case kAXValueTypeCGSize:
        if (auto s = contentOf<CGSize>(v, kAXValueTypeCGSize))
          setPair(t, Kind::Size, s->width, s->height);
        break;
      case kAXValueTypeAXError:
        if (auto code = contentOf<AXError>(v, kAXValueTypeAXError)) {
          t.kind = Kind::Error;
          t.error = *code;
        }
        break;
      default:
        break;  // rectangles, ranges: not a kind the tools read
    }
  } else if (type == CFArrayGetTypeID()) {
    if (depth >= kMaxListDepth) return t;
    CFArrayRef list = static_cast<CFArrayRef>(value);
    CFIndex n = CFArrayGetCount(list);
    t.kind = Kind::List;
    t.items.reserve(static_cast<size_t>(n));
    for (CFIndex i = 0; i < n; ++i)
      t.items.push_back(fromCFAt(CFArrayGetValueAtIndex(list, i), handleOf, depth + 1));
  }
  return t;
}

}  // namespace

Tagged taggedFromCF(CFTypeRef value, const std::function<Element(AXUIElementRef)>& handleOf) {
  return fromCFAt(value, handleOf, 0);
}

CFTypeRef cfFromTagged(const Tagged& value,
                       const std::function<AXUIElementRef(const Element&)>& acquire) {
  switch (value.kind) {
    case Kind::Text:
      return cfString(value.text);
    case Kind::Boolean:
      return CFRetain(value.boolean ? kCFBooleanTrue : kCFBooleanFalse);
    case Kind::Number:
      return CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value.x);
    case Kind::Point: {
      CGPoint p = CGPointMake(value.x, value.y);
      return AXValueCreate(kAXValueTypeCGPoint, &p);
    }
    case Kind::Size: {
      CGSize s = CGSizeMake(value.x, value.y);
      return AXValueCreate(kAXValueTypeCGSize, &s);
    }
    case Kind::Url: {
      CFStringRef text = cfString(value.text);
      if (text == nullptr) return nullptr;
      CFURLRef url = CFURLCreateWithString(kCFAllocatorDefault, text, nullptr);
      CFRelease(text);
      return url;
    }
    case Kind::Element: {
      return acquire(value.element);
    }
    case Kind::List: {
      std::vector<CFTypeRef> items;
      items.reserve(value.items.size());
      bool complete = true;
      for (const Tagged& item : value.items) {
        CFTypeRef made = cfFromTagged(item, acquire);
        if (made == nullptr) {
          complete = false;
          break;
        }
        items.push_back(made);
      }
      CFArrayRef list =
          complete ? CFArrayCreate(kCFAllocatorDefault, items.data(),
                                   static_cast<CFIndex>(items.size()), &kCFTypeArrayCallBacks)
                   : nullptr;
      for (CFTypeRef item : items) CFRelease(item);  // the array holds its own
      return list;
    }
    case Kind::Error:
    case Kind::Unsupported:
      break;
  }
  return nullptr;
}

CFStringRef cfString(const std::string& text) {
  // The byte count is passed, so the text needs no terminator and may contain NUL bytes.
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                 static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

std::string utf8(CFStringRef text) {
  if (text == nullptr) return {};
  // Null here only means the string has no such buffer to lend, so the copying path follows.
  if (const char* direct = CFStringGetCStringPtr(text, kCFStringEncodingUTF8)) return direct;
  CFIndex length = CFStringGetLength(text);
  // The length is in UTF-16 units, at most three UTF-8 bytes each, plus one for the terminator: 4
  // units give 13 bytes.
  CFIndex most = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  std::vector<char> buffer(static_cast<size_t>(most));
  if (!CFStringGetCString(text, buffer.data(), most, kCFStringEncodingUTF8)) return {};
  return buffer.data();
}

}  // namespace platform::mac
