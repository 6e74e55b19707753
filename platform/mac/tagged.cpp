#include "platform/mac/tagged.h"

namespace platform::mac {
namespace {

Value toValueAt(const Tagged& t, Platform* owner, int depth) {
  switch (t.kind) {
    case Kind::Text:
      return Value(t.text);
    case Kind::Boolean:
      return Value(t.boolean);
    case Kind::Number:
      return Value(t.x);
    case Kind::Point:
      return Value(Point{t.x, t.y});
    case Kind::Size:
      return Value(Size{t.x, t.y});
    case Kind::Url:
      return Value(Url{t.text});
    case Kind::Element:
      return Value(Element{owner, t.element.pid, t.element.id});
    case Kind::Error:
      return Value(ErrorSlot{t.error});
    case Kind::List: {
      if (depth >= kMaxListDepth) return Value();
      Value::List items;
      items.reserve(t.items.size());
      for (const Tagged& item : t.items) items.push_back(toValueAt(item, owner, depth + 1));
      return Value(std::move(items));
    }
    case Kind::Unsupported:
      break;
  }
  return Value();
}

std::optional<Tagged> fromValueAt(const Value& value, const Platform* owner, int depth) {
  Tagged t;
  if (auto* s = value.as<std::string>()) {
    t.kind = Kind::Text;
    t.text = *s;
  } else if (auto* b = value.as<bool>()) {
    t.kind = Kind::Boolean;
    t.boolean = *b;
  } else if (auto* d = value.as<double>()) {
    t.kind = Kind::Number;
    t.x = *d;
  } else if (auto* p = value.as<Point>()) {
    t.kind = Kind::Point;
    t.x = p->x;
    t.y = p->y;
  } else if (auto* z = value.as<Size>()) {
    t.kind = Kind::Size;
    t.x = z->width;
    t.y = z->height;
  } else if (auto* u = value.as<Url>()) {
    t.kind = Kind::Url;
    t.text = u->text;
  } else if (auto* e = value.as<Element>()) {
    if (e->owner != owner || owner == nullptr) return std::nullopt;
    t.kind = Kind::Element;
    t.element = Element{nullptr, e->pid, e->id};
  } else if (auto* list = value.as<Value::List>()) {
    if (depth >= kMaxListDepth) return std::nullopt;
    t.kind = Kind::List;
    t.items.reserve(list->size());
    for (const Value& item : *list) {
      auto converted = fromValueAt(item, owner, depth + 1);
      if (!converted) return std::nullopt;
      t.items.push_back(std::move(*converted));
    }
  } else {
    return std::nullopt;  // nothing, or an error slot: not a value the desktop takes
  }
  return t;
}

}  // namespace

Value toValue(const Tagged& tagged, Platform* owner) {
  return toValueAt(tagged, owner, 0);
}

std::optional<Tagged> fromValue(const Value& value, const Platform* owner) {
  return fromValueAt(value, owner, 0);
}

}  // namespace platform::mac
