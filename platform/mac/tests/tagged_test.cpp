#include "platform/mac/tagged.h"

#include <gtest/gtest.h>

namespace platform::mac {
namespace {

Tagged leaf(Kind kind) {
  Tagged t;
  t.kind = kind;
  return t;
}

// Every value a tool writes comes back as it was after the desktop's form.
TEST(Tagged, WritableValuesComeBackAsTheyWere) {
  static char owner;  // any address stands for the platform
  Platform* p = reinterpret_cast<Platform*>(&owner);
  const std::vector<Value> values = {
      Value("标题 title"),
      Value(true),
      Value(false),
      Value(0.5),
      Value(Point{12, -3.5}),
      Value(Size{800, 600}),
      Value(Url{"file:///Users/a/%E9%A1%B9%E7%9B%AE/"}),
      Value(Element{p, 501, 9}),
      Value(Element{p, 501, 0}),
      Value(Value::List{Value("a"), Value(Element{p, 501, 4}), Value(Value::List{Value(1)})}),
      Value(Value::List{}),
  };
  for (const Value& v : values) {
    auto tagged = fromValue(v, p);
    ASSERT_TRUE(tagged) << v.data.index();
    EXPECT_EQ(toValue(*tagged, p), v) << v.data.index();
  }
}

TEST(Tagged, WhatTheDesktopCannotBeGivenIsRefused) {
  static char a, b;
  Platform* mine = reinterpret_cast<Platform*>(&a);
  Platform* other = reinterpret_cast<Platform*>(&b);
  EXPECT_FALSE(fromValue(Value(), mine));
  EXPECT_FALSE(fromValue(Value(ErrorSlot{kAXErrorNoValue}), mine));
  EXPECT_FALSE(fromValue(Value(Element{other, 501, 3}), mine));
  EXPECT_FALSE(fromValue(Value(Value::List{Value("a"), Value(Element{other, 501, 3})}), mine));
  EXPECT_FALSE(fromValue(Value(Value::List{Value("a"), Value()}), mine));
}

TEST(Tagged, UnexpectedKindsReadAsAbsent) {
  static char owner;
  Platform* p = reinterpret_cast<Platform*>(&owner);
  EXPECT_TRUE(toValue(leaf(Kind::Unsupported), p).empty());

  Tagged list = leaf(Kind::List);
  Tagged window = leaf(Kind::Element);
  window.element = Element{nullptr, 501, 2};
  Tagged slot = leaf(Kind::Error);
  slot.error = kAXErrorAttributeUnsupported;
  list.items = {window, leaf(Kind::Unsupported), slot};
  Value v = toValue(list, p);
  const auto* items = v.as<Value::List>();
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0], Value(Element{p, 501, 2}));  // the elements are this platform's
  EXPECT_TRUE((*items)[1].empty());                   // kept at its place, empty
  EXPECT_EQ((*items)[2], Value(ErrorSlot{kAXErrorAttributeUnsupported}));
}

TEST(Tagged, ListsNestedTooDeepAreCut) {
  Tagged deepest = leaf(Kind::Text);
  deepest.text = "x";
  for (int i = 0; i < kMaxListDepth + 1; ++i) {
    Tagged outer = leaf(Kind::List);
    outer.items.push_back(std::move(deepest));
    deepest = std::move(outer);
  }
  Value v = toValue(deepest, nullptr);
  int depth = 0;
  const Value* at = &v;
  while (auto* items = at->as<Value::List>()) {
    ASSERT_EQ(items->size(), 1u);
    at = &items->front();
    ++depth;
  }
  EXPECT_EQ(depth, kMaxListDepth);
  EXPECT_TRUE(at->empty());

  Value::List nested{Value("x")};
  Value deep(nested);
  for (int i = 0; i < kMaxListDepth; ++i) deep = Value(Value::List{deep});
  EXPECT_FALSE(fromValue(deep, nullptr));
}

}  // namespace
}  // namespace platform::mac
