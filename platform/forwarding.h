// A platform that passes every call on to another: the base of the layers that stand between a
// tool and its desktop (the fault layer, a test's interposer). Each layer overrides only the
// calls it changes and passes the rest on through this base.
//
// Elements cross the layer re-owned, so that the tool's requests come back through it: an
// element the inner platform answers (alone, inside a value, in a list) is handed out as this
// platform's, and an element of this platform goes down as the inner one's. An element another
// platform made is an illegal argument here, as on the macOS backend, whether it is the element
// asked about or one inside a value written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/platform.h"

namespace platform {

// `v` with `f` applied to every element in it, inside lists too.
template <class F>
Value mapElements(const Value& v, F&& f) {
  if (auto* e = v.as<Element>()) return Value(f(*e));
  if (auto* list = v.as<Value::List>()) {
    Value::List out;
    out.reserve(list->size());
    for (const auto& item : *list) out.push_back(mapElements(item, f));
    return Value(std::move(out));
  }
  return v;
}

// The same in place: what holds no element is left as it is, not copied.
template <class F>
void mapElementsInPlace(Value& v, F&& f) {
  if (auto* e = std::get_if<Element>(&v.data)) {
    *e = f(*e);
  } else if (auto* list = std::get_if<Value::List>(&v.data)) {
    for (auto& item : *list) mapElementsInPlace(item, f);
  }
}

class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

  bool isProcessTrusted() override { return inner_.isProcessTrusted(); }
  AXError setMessagingTimeout(const Element& e, double seconds) override {
    if (!mine(e)) return kAXErrorIllegalArgument;
    return inner_.setMessagingTimeout(down(e), seconds);
  }
  AXResult<Value> copyAttribute(const Element& e, const std::string& name) override {
    if (!mine(e)) return {kAXErrorIllegalArgument, {}};
    auto r = inner_.copyAttribute(down(e), name);
    upInPlace(r.value);
    return r;
  }
  AXResult<Value::List> copyAttributes(const Element& e,
                                       const std::vector<std::string>& names) override {
    if (!mine(e)) return {kAXErrorIllegalArgument, {}};
    auto r = inner_.copyAttributes(down(e), names);
    for (auto& v : r.value) upInPlace(v);
    return r;
  }
  AXError setAttribute(const Element& e, const std::string& name, const Value& value) override {
    if (!mine(e) || !ownsEveryElement(this, value)) return kAXErrorIllegalArgument;
    return inner_.setAttribute(down(e), name, down(value));
  }
  AXError performAction(const Element& e, const std::string& action) override {
    if (!mine(e)) return kAXErrorIllegalArgument;
    return inner_.performAction(down(e), action);
  }
  AXResult<std::vector<std::string>> actionNames(const Element& e) override {
    if (!mine(e)) return {kAXErrorIllegalArgument, {}};
    return inner_.actionNames(down(e));
  }
  AXResult<Element> elementAtPosition(const Element& e, Point at) override {
    if (!mine(e)) return {kAXErrorIllegalArgument, {}};
    auto r = inner_.elementAtPosition(down(e), at);
    return {r.error, up(r.value)};
  }
  ElementHold holdElements() override { return inner_.holdElements(); }

  std::vector<RunningApp> runningApplications(const std::string& bundleIdentifier) override {
    return inner_.runningApplications(bundleIdentifier);
  }
  std::optional<RunningApp> frontmostApplication() override {
    return inner_.frontmostApplication();
  }
  std::optional<RunningApp> application(Pid pid) override { return inner_.application(pid); }
  bool activate(Pid pid, uint32_t options) override { return inner_.activate(pid, options); }
  bool unhide(Pid pid) override { return inner_.unhide(pid); }
  bool yieldActivation(Pid from, Pid to) override { return inner_.yieldActivation(from, to); }
  bool cooperativeActivation() override { return inner_.cooperativeActivation(); }
  bool activateFrom(Pid pid, Pid from, uint32_t options) override {
    return inner_.activateFrom(pid, from, options);
  }
  std::optional<std::string> openWithArguments(const std::vector<std::string>& args) override {
    return inner_.openWithArguments(args);
  }
  std::optional<RunningApp> currentApplication() override { return inner_.currentApplication(); }

  bool postKeyEvents(const std::vector<KeyEvent>& events, std::optional<Pid> pid) override {
    return inner_.postKeyEvents(events, pid);
  }
  bool postMouseEvents(const std::vector<MouseEvent>& events) override {
    return inner_.postMouseEvents(events);
  }
  std::optional<Point> pointerLocation() override { return inner_.pointerLocation(); }

  int64_t pasteboardChangeCount() override { return inner_.pasteboardChangeCount(); }
  std::vector<PasteboardItem> pasteboardItems() override { return inner_.pasteboardItems(); }
  int64_t clearPasteboard() override { return inner_.clearPasteboard(); }
  bool writePasteboard(const std::vector<PasteboardItem>& items) override {
    return inner_.writePasteboard(items);
  }

  int32_t checkSignature(Pid pid, const std::string& requirement) override {
    return inner_.checkSignature(pid, requirement);
  }

  double now() override { return inner_.now(); }
  void wait(double seconds) override { inner_.wait(seconds); }
  void runAfter(double seconds, std::function<void()> work) override {
    inner_.runAfter(seconds, std::move(work));
  }
  void note(Note kind, const std::string& text, int32_t code) override {
    inner_.note(kind, text, code);
  }

 protected:
  Platform& inner() const { return inner_; }

 private:
  bool mine(const Element& e) const { return e.owner == this; }
  Element down(const Element& e) const {
    if (!e.valid()) return e;
    return Element{&inner_, e.pid, e.id};
  }
  Element up(const Element& e) {
    if (!e.valid()) return e;
    return Element{this, e.pid, e.id};
  }
  // A value written holds elements of this side; one read, elements of the inner one.
  Value down(const Value& v) const {
    return mapElements(v, [&](const Element& e) { return down(e); });
  }
  void upInPlace(Value& v) {
    mapElementsInPlace(v, [&](const Element& e) { return up(e); });
  }

  Platform& inner_;
};

}  // namespace platform
