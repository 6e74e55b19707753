#include "platform/forwarding.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "simdesk/request_faults.h"
#include "tests/support/interposer.h"

namespace platform::forwarding_test {
namespace {

// A platform that notes each call and answers something no default would, with elements of its
// own; an element it is given that is not its own is noted as foreign.
class Recorder : public Platform {
 public:
  std::vector<std::string> calls;
  int foreign = 0;

  Element own(uint64_t id) { return Element{this, 501, id}; }
  RunningApp app(Pid pid) { return RunningApp{pid, "cn.trae.app", "/A/TRAE.app", false, true}; }

  bool isProcessTrusted() override { return note("isProcessTrusted"), true; }
  AXError setMessagingTimeout(const Element& e, double) override {
    return seen(e), note("setMessagingTimeout"), -1;
  }
  AXResult<Value> copyAttribute(const Element& e, const std::string&) override {
    seen(e), note("copyAttribute");
    return {kAXErrorSuccess, Value(Value::List{Value(own(8)), Value("t")})};
  }
  AXResult<Value::List> copyAttributes(const Element& e, const std::vector<std::string>&) override {
    seen(e), note("copyAttributes");
    return {kAXErrorSuccess, {Value(own(9)), Value(ErrorSlot{kAXErrorNoValue})}};
  }
  AXError setAttribute(const Element& e, const std::string&, const Value& v) override {
    seen(e), note("setAttribute");
    if (auto* written = v.as<Element>()) seen(*written);
    return -2;
  }
  AXError performAction(const Element& e, const std::string&) override {
    return seen(e), note("performAction"), -3;
  }
  AXResult<std::vector<std::string>> actionNames(const Element& e) override {
    seen(e), note("actionNames");
    return {kAXErrorSuccess, {"AXPress"}};
  }
  AXResult<Element> elementAtPosition(const Element& e, Point) override {
    seen(e), note("elementAtPosition");
    return {kAXErrorSuccess, own(10)};
  }
  ElementHold holdElements() override {
    note("holdElements");
    return std::make_shared<int>(1);
  }
  std::vector<RunningApp> runningApplications(const std::string&) override {
    note("runningApplications");
    return {app(501)};
  }
  std::optional<RunningApp> frontmostApplication() override {
    return note("frontmostApplication"), app(502);
  }
  std::optional<RunningApp> application(Pid pid) override { return note("application"), app(pid); }
  bool activate(Pid, uint32_t) override { return note("activate"), true; }
  bool unhide(Pid) override { return note("unhide"), true; }
  bool yieldActivation(Pid, Pid) override { return note("yieldActivation"), true; }
  bool cooperativeActivation() override { return note("cooperativeActivation"), false; }
  bool activateFrom(Pid, Pid, uint32_t) override { return note("activateFrom"), true; }
  std::optional<std::string> openWithArguments(const std::vector<std::string>&) override {
    return note("openWithArguments"), "refused";
  }
  std::optional<RunningApp> currentApplication() override {
    return note("currentApplication"), app(600);
  }
  bool postKeyEvents(const std::vector<KeyEvent>&, std::optional<Pid>) override {
    return note("postKeyEvents"), true;
  }
  bool postMouseEvents(const std::vector<MouseEvent>&) override {
    return note("postMouseEvents"), true;
  }
  std::optional<Point> pointerLocation() override { return note("pointerLocation"), Point{3, 4}; }
  int64_t pasteboardChangeCount() override { return note("pasteboardChangeCount"), 42; }
  std::vector<PasteboardItem> pasteboardItems() override {
    note("pasteboardItems");
    return {PasteboardItem{{{kPlainTextType, "hi"}}}};
  }
  int64_t clearPasteboard() override { return note("clearPasteboard"), 43; }
  bool writePasteboard(const std::vector<PasteboardItem>&) override {
    return note("writePasteboard"), true;
  }
  int32_t checkSignature(Pid, const std::string&) override {
    return note("checkSignature"), -67050;
  }
  double now() override { return note("now"), 12.5; }
  void wait(double) override { note("wait"); }
  void runAfter(double, std::function<void()> work) override {
    note("runAfter");
    work();
  }
  void note(Note, const std::string& text, int32_t) override { note("note " + text); }

 private:
  void note(const std::string& call) { calls.push_back(call); }
  void seen(const Element& e) { foreign += e.owner != this; }
};

// An element as the test names it: which side owns it.
std::string describe(const Element& e, const Platform* outer) {
  return std::to_string(e.pid) + "." + std::to_string(e.id) + (e.owner == outer ? "@outer" : "@?");
}
std::string describe(const Value& v, const Platform* outer) {
  if (auto* e = v.as<Element>()) return describe(*e, outer);
  if (auto* s = v.as<std::string>()) return *s;
  if (auto* slot = v.as<ErrorSlot>()) return "error " + std::to_string(slot->code);
  if (auto* list = v.as<Value::List>()) {
    std::string out = "[";
    for (const auto& item : *list) out += (out.size() > 1 ? ", " : "") + describe(item, outer);
    return out + "]";
  }
  return "?";
}
std::string describe(const std::optional<RunningApp>& a) {
  return a ? "app " + std::to_string(a->pid) : "no app";
}

// Every call of the interface through `outer`, with what it answered; `calls` are what the
// recorder saw.
struct Case {
  const char* call;  // as the recorder notes it
  std::function<std::string(Platform&)> make;
  std::string answer;
};

std::vector<Case> everyCall() {
  auto el = [](Platform& p) { return Element{&p, 501, 7}; };
  return {
      {"isProcessTrusted", [](Platform& p) { return std::to_string(p.isProcessTrusted()); }, "1"},
      {"setMessagingTimeout",
       [&](Platform& p) { return std::to_string(p.setMessagingTimeout(el(p), 0.6)); }, "-1"},
      {"copyAttribute",
       [&](Platform& p) { return describe(p.copyAttribute(el(p), "AXChildren").value, &p); },
       "[501.8@outer, t]"},
      {"copyAttributes",
       [&](Platform& p) {
         return describe(Value(p.copyAttributes(el(p), {"AXParent", "AXTitle"}).value), &p);
       },
       "[501.9@outer, error -25212]"},
      {"setAttribute",
       [&](Platform& p) {
         return std::to_string(p.setAttribute(el(p), "AXFocusedUIElement", Value(el(p))));
       },
       "-2"},
      {"performAction",
       [&](Platform& p) { return std::to_string(p.performAction(el(p), "AXPress")); }, "-3"},
      {"actionNames", [&](Platform& p) { return p.actionNames(el(p)).value.at(0); }, "AXPress"},
      {"elementAtPosition",
       [&](Platform& p) {
         return describe(p.elementAtPosition(el(p), {1, 2}).value, &p);
       },
       "501.10@outer"},
      {"holdElements", [](Platform& p) { return std::string(p.holdElements() ? "held" : "none"); },
       "held"},
      {"runningApplications",
       [](Platform& p) { return describe(p.runningApplications("cn.trae.app").at(0)); }, "app 501"},
      {"frontmostApplication", [](Platform& p) { return describe(p.frontmostApplication()); },
       "app 502"},
      {"application", [](Platform& p) { return describe(p.application(77)); }, "app 77"},
      {"activate", [](Platform& p) { return std::to_string(p.activate(501, 2)); }, "1"},
      {"unhide", [](Platform& p) { return std::to_string(p.unhide(501)); }, "1"},
      {"yieldActivation", [](Platform& p) { return std::to_string(p.yieldActivation(1, 2)); }, "1"},
      {"cooperativeActivation",
       [](Platform& p) { return std::to_string(p.cooperativeActivation()); }, "0"},
      {"activateFrom", [](Platform& p) { return std::to_string(p.activateFrom(1, 2, 2)); }, "1"},
      {"openWithArguments",
       [](Platform& p) {
         return p.openWithArguments({"-a", "/x.app"}).value_or("started");
       },
       "refused"},
      {"currentApplication", [](Platform& p) { return describe(p.currentApplication()); },
       "app 600"},
      {"postKeyEvents",
       [](Platform& p) {
         return std::to_string(p.postKey({kKeyReturn, true, 0, ""}, 501));
       },
       "1"},
      {"postMouseEvents", [](Platform& p) { return std::to_string(p.postMouse({})); }, "1"},
      {"pointerLocation", [](Platform& p) { return std::to_string(p.pointerLocation()->y); },
       "4.000000"},
      {"pasteboardChangeCount",
       [](Platform& p) { return std::to_string(p.pasteboardChangeCount()); }, "42"},
      {"pasteboardItems",
       [](Platform& p) { return p.pasteboardItems().at(0).entries.at(0).second; }, "hi"},
      {"clearPasteboard", [](Platform& p) { return std::to_string(p.clearPasteboard()); }, "43"},
      {"writePasteboard", [](Platform& p) { return std::to_string(p.writePasteboard({})); }, "1"},
      {"checkSignature", [](Platform& p) { return std::to_string(p.checkSignature(501, "x")); },
       "-67050"},
      {"now", [](Platform& p) { return std::to_string(p.now()); }, "12.500000"},
      {"wait",
       [](Platform& p) {
         p.wait(0.25);
         return std::string("waited");
       },
       "waited"},
      {"runAfter",
       [](Platform& p) {
         bool ran = false;
         p.runAfter(1, [&] { ran = true; });
         return std::string(ran ? "ran" : "not run");
       },
       "ran"},
      {"note done",
       [](Platform& p) {
         p.note(Note::RunEnded, "done", 0);
         return std::string("noted");
       },
       "noted"},
  };
}

// The layers between a tool and its desktop pass every call on, and re-own the elements both
// ways: the tool's come down as the inner platform's, the answers' come up as the layer's.
TEST(Forwarding, EveryLayerPassesEveryCallOn) {
  struct Layer {
    const char* name;
    std::function<std::unique_ptr<Platform>(Platform&)> over;
  } layers[] = {
      {"forwarding", [](Platform& in) { return std::make_unique<ForwardingPlatform>(in); }},
      {"interposer", [](Platform& in) { return std::make_unique<testsupport::Interposer>(in); }},
      {"fault layer without a rule",
       [](Platform& in) { return std::make_unique<simdesk::FaultingPlatform>(in); }},
  };
  for (const auto& layer : layers) {
    for (const auto& c : everyCall()) {
      Recorder inner;
      auto outer = layer.over(inner);
      EXPECT_EQ(c.make(*outer), c.answer) << layer.name << ": " << c.call;
      EXPECT_EQ(inner.calls, std::vector<std::string>{c.call}) << layer.name << ": " << c.call;
      EXPECT_EQ(inner.foreign, 0) << layer.name << ": " << c.call;
    }
  }
}

// An element another platform made is refused, as every backend refuses it, and never reaches
// the inner platform as one of its own.
TEST(Forwarding, AnotherPlatformsElementIsIllegal) {
  Recorder inner;
  ForwardingPlatform outer(inner);
  const Element stranger{&inner, 501, 7};
  EXPECT_EQ(outer.copyAttribute(stranger, "AXRole").error, kAXErrorIllegalArgument);
  EXPECT_EQ(outer.copyAttributes(stranger, {"AXRole"}).error, kAXErrorIllegalArgument);
  EXPECT_EQ(outer.setAttribute(stranger, "AXValue", Value("x")), kAXErrorIllegalArgument);
  EXPECT_EQ(outer.performAction(stranger, "AXPress"), kAXErrorIllegalArgument);
  EXPECT_EQ(outer.actionNames(stranger).error, kAXErrorIllegalArgument);
  EXPECT_EQ(outer.elementAtPosition(stranger, {}).error, kAXErrorIllegalArgument);
  EXPECT_EQ(outer.setMessagingTimeout(stranger, 1), kAXErrorIllegalArgument);
  // Nor inside a value written to an element of the layer's own, alone or in a list.
  const Element mine{&outer, 501, 8};
  EXPECT_EQ(outer.setAttribute(mine, "AXFocusedUIElement", Value(stranger)),
            kAXErrorIllegalArgument);
  EXPECT_EQ(outer.setAttribute(mine, "AXSelectedRows",
                               Value(Value::List{Value(Element{&outer, 501, 9}), Value(stranger)})),
            kAXErrorIllegalArgument);
  EXPECT_EQ(outer.setAttribute(mine, "AXFocusedUIElement", Value(Element{})),
            kAXErrorIllegalArgument);
  EXPECT_TRUE(inner.calls.empty());
}

}  // namespace
}  // namespace platform::forwarding_test
