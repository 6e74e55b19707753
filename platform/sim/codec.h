// Encoding and decoding of the operations' requests and answers, from the types of their rows
// (operations.h): `Codec<T>` is how one type crosses, and `request`, `readArguments`,
// `putAnswer` and `readAnswer` put a row's types in order. The client and the server both use
// these, so an operation's bytes are written in one place.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/sim/operations.h"
#include "platform/sim/wire.h"

namespace platform::sim {

template <class T>
struct Codec;

#define PLATFORM_SIM_PRIMITIVE_CODEC(Type, put_, get_)       \
  template <>                                                \
  struct Codec<Type> {                                       \
    static void put(Writer& w, const Type& v) { w.put_(v); } \
    static Type get(Reader& r) { return r.get_(); }          \
  };
PLATFORM_SIM_PRIMITIVE_CODEC(bool, boolean, boolean)
PLATFORM_SIM_PRIMITIVE_CODEC(int32_t, i32, i32)
PLATFORM_SIM_PRIMITIVE_CODEC(uint32_t, u32, u32)
PLATFORM_SIM_PRIMITIVE_CODEC(int64_t, i64, i64)
PLATFORM_SIM_PRIMITIVE_CODEC(double, f64, f64)
PLATFORM_SIM_PRIMITIVE_CODEC(std::string, text, text)
PLATFORM_SIM_PRIMITIVE_CODEC(std::vector<std::string>, texts, texts)
PLATFORM_SIM_PRIMITIVE_CODEC(Element, element, element)
PLATFORM_SIM_PRIMITIVE_CODEC(Point, point, point)
PLATFORM_SIM_PRIMITIVE_CODEC(Value, value, value)
PLATFORM_SIM_PRIMITIVE_CODEC(RunningApp, app, app)
PLATFORM_SIM_PRIMITIVE_CODEC(std::vector<PasteboardItem>, items, items)
PLATFORM_SIM_PRIMITIVE_CODEC(std::vector<KeyEvent>, keyEvents, keyEvents)
PLATFORM_SIM_PRIMITIVE_CODEC(std::vector<MouseEvent>, mouseEvents, mouseEvents)
#undef PLATFORM_SIM_PRIMITIVE_CODEC

template <>
struct Codec<Nothing> {
  static void put(Writer&, Nothing) {}
  static Nothing get(Reader&) { return {}; }
};

// A list of values crosses as a value of the list kind.
template <>
struct Codec<Value::List> {
  static void put(Writer& w, const Value::List& list) { w.list(list); }
  static Value::List get(Reader& r) {
    Value v = r.value();
    if (auto* list = std::get_if<Value::List>(&v.data)) return std::move(*list);
    if (r.ok()) r.fail("a list was expected");
    return {};
  }
};

// A count, then the applications.
template <>
struct Codec<std::vector<RunningApp>> {
  static void put(Writer& w, const std::vector<RunningApp>& apps) {
    w.u32(static_cast<uint32_t>(apps.size()));
    for (const auto& a : apps) w.app(a);
  }
  static std::vector<RunningApp> get(Reader& r) {
    std::vector<RunningApp> apps;
    uint32_t n = r.u32();
    for (uint32_t i = 0; i < n && r.ok(); ++i) apps.push_back(r.app());
    return apps;
  }
};

// Whether there is one, then the value when there is.
template <class T>
struct Codec<std::optional<T>> {
  static void put(Writer& w, const std::optional<T>& v) {
    w.boolean(v.has_value());
    if (v) Codec<T>::put(w, *v);
  }
  static std::optional<T> get(Reader& r) {
    if (!r.boolean()) return std::nullopt;
    return Codec<T>::get(r);
  }
};

// A process that may be none (a key event posted at the tap): the flag and the pid, 0 for none,
// always both, so that the request has one size.
template <>
struct Codec<std::optional<Pid>> {
  static void put(Writer& w, const std::optional<Pid>& pid) {
    w.boolean(pid.has_value()).i32(pid.value_or(0));
  }
  static std::optional<Pid> get(Reader& r) {
    bool present = r.boolean();
    Pid pid = r.i32();
    if (!present) return std::nullopt;
    return pid;
  }
};

// The code, then the value; a failed request's value is the type's empty one.
template <class T>
struct Codec<AXResult<T>> {
  static void put(Writer& w, const AXResult<T>& r) {
    w.i32(r.error);
    if (r.ok())
      Codec<T>::put(w, r.value);
    else
      Codec<T>::put(w, T{});
  }
  static AXResult<T> get(Reader& r) {
    AXResult<T> out;
    out.error = r.i32();
    out.value = Codec<T>::get(r);
    return out;
  }
};

template <>
struct Codec<Note> {
  static void put(Writer& w, Note kind) { w.u8(static_cast<uint8_t>(kind)); }
  static Note get(Reader& r) {
    uint8_t kind = r.u8();
    if (r.ok() && (kind < static_cast<uint8_t>(Note::RunStarted) ||
                   kind > static_cast<uint8_t>(Note::RunEnded)))
      r.fail("no such kind");
    return static_cast<Note>(kind);
  }
};

// The request of `Operation` with these arguments, in the row's order and types.
template <class Operation, class... Args>
Writer request(const Args&... args) {
  using Arguments = typename Operation::Arguments;
  static_assert(sizeof...(Args) == std::tuple_size_v<Arguments>, "the row's argument count");
  Writer w(Operation::op);
  [&]<size_t... I>(std::index_sequence<I...>) {
    (Codec<std::tuple_element_t<I, Arguments>>::put(w, args), ...);
  }
  (std::index_sequence_for<Args...>{});
  return w;
}

// The arguments of a request whose op byte has been read. Braces read them in order.
template <class Operation>
typename Operation::Arguments readArguments(Reader& r) {
  return [&]<class... A>(std::type_identity<std::tuple<A...>>) {
    return std::tuple<A...>{Codec<A>::get(r)...};
  }(std::type_identity<typename Operation::Arguments>{});
}

// A successful response of `Operation`: the status, then the answer.
template <class Operation>
Writer answer(const typename Operation::Answer& a) {
  Writer w(Status::Ok);
  Codec<typename Operation::Answer>::put(w, a);
  return w;
}

template <class Operation>
typename Operation::Answer readAnswer(Reader& r) {
  return Codec<typename Operation::Answer>::get(r);
}

}  // namespace platform::sim
