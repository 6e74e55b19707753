// One change has one effect whoever makes it: a tool's write, a scene's effect and the Desktop
// API leave the same model behind; a menu's keys and the selection effects choose alike.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using platform::Element;
using platform::KeyEvent;
using platform::Value;

using testsupport::SimDesk;

std::unique_ptr<SimDesk> fromJson(const std::string& json) {
  auto sim = std::make_unique<SimDesk>();
  if (auto error = sim->desk.loadJson(json, sim->root.path())) ADD_FAILURE() << *error;
  return sim;
}

// A palette focused above the main window "doc", a second standard window, and a field whose
// content enables a button. `effect` is a scene effect the signal "go" sets off.
std::string windowsScene(const std::string& effect) {
  return R"({"apps": [{"key": "ed", "bundleId": "com.example.ed", "bundle": "Ed.app",
    "reactions": [{"on": "signal", "name": "go", "do": [)" +
         effect + R"(]}],
    "windows": [
      {"key": "palette", "title": "Find", "subrole": "AXFloatingWindow",
       "children": [{"role": "AXTextField", "key": "find", "value": "", "focused": true}]},
      {"key": "doc", "title": "demo", "main": true, "children": [
        {"role": "AXTextField", "key": "field", "value": ""},
        {"role": "AXButton", "key": "send", "title": "Send", "enabled": false,
         "enabledBy": "field"}]},
      {"key": "other", "title": "other"}]}]})";
}

// The part of the model a change of focus, main window or value moves, by the keys of the nodes.
std::string modelOf(SimDesk& d) {
  auto keyOf = [&](std::optional<NodeId> id) -> std::string {
    for (const char* key : {"palette", "doc", "other", "find", "field"})
      if (id && d.desk.find(key) == id) return key;
    return "-";
  };
  auto element = [&](const Value& v) -> std::optional<NodeId> {
    if (auto e = v.as<Element>()) return e->id;
    return std::nullopt;
  };
  const platform::Pid pid = d.pid("ed");
  Element app = d.tool("observer").applicationElement(pid);
  auto send = d.desk.attribute("send", "AXEnabled");
  return "focusedWindow=" + keyOf(d.desk.focusedWindow(pid)) +
         " main=" + keyOf(element(platform::copyAttribute(app, "AXMainWindow").value)) +
         " focus=" + keyOf(d.desk.focused(pid)) +
         " sendEnabled=" + (send && send->as<bool>() && *send->as<bool>() ? "yes" : "no");
}

TEST(ModelChanges, AToolsWriteASceneEffectAndTheDesktopAgree) {
  struct Case {
    const char* what;
    const char* key;
    const char* name;
    Value value;
    const char* json;  // the same value in scene JSON
    const char* expected;
  };
  const Case cases[] = {
      {"main true on the back window", "doc", "AXMain", Value(true), "true",
       "focusedWindow=doc main=doc focus=- sendEnabled=no"},
      {"main false on the main window", "doc", "AXMain", Value(false), "false",
       "focusedWindow=palette main=doc focus=find sendEnabled=no"},
      {"focus on a field in the back window", "field", "AXFocused", Value(true), "true",
       "focusedWindow=doc main=doc focus=field sendEnabled=no"},
      {"focus taken off the focused field", "find", "AXFocused", Value(false), "false",
       "focusedWindow=palette main=doc focus=- sendEnabled=no"},
      {"a value in the field", "field", "AXValue", Value("hi"), "\"hi\"",
       "focusedWindow=palette main=doc focus=find sendEnabled=yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string effect = std::string(R"({"set": ")") + c.key + R"(", "attrs": {")" + c.name +
                               R"(": )" + c.json + "}}";

    auto byTool = fromJson(windowsScene(effect));
    ASSERT_EQ(byTool->tool("t").setAttribute(byTool->element("t", c.key), c.name, c.value), 0);

    auto byEffect = fromJson(windowsScene(effect));
    byEffect->desk.signal(byEffect->pid("ed"), "go");

    auto byDesktop = fromJson(windowsScene(effect));
    ASSERT_TRUE(byDesktop->desk.set(c.key, c.name, c.value));

    EXPECT_EQ(modelOf(*byTool), c.expected);
    EXPECT_EQ(modelOf(*byEffect), c.expected);
    EXPECT_EQ(modelOf(*byDesktop), c.expected);
  }
}

// An app-level menu with a disabled item between two others; each item's press marks its title.
// With `effects` the menu codes its Down and Return keys as the selection effects do.
std::string menuScene(bool effects) {
  const std::string keys =
      effects ? R"(, "on": [{"on": "key", "code": 125, "do": [{"selectNext": "menu"}]},
                    {"on": "key", "code": 36, "do": [{"pickSelected": "menu"}]}])"
              : "";
  auto item = [](const char* key, bool enabled) {
    return std::string(R"({"role": "AXMenuItem", "key": ")") + key + R"(", "title": ")" + key +
           R"(", "enabled": )" + (enabled ? "true" : "false") +
           R"(, "on": [{"on": "press", "do": [{"set": "self", "attrs": {"AXTitle": "picked"}}]}]})";
  };
  return R"({"apps": [{"key": "ed", "bundleId": "com.example.ed", "bundle": "Ed.app",
    "windows": [{"key": "doc", "title": "demo"}],
    "menus": [{"role": "AXMenu", "key": "menu", "children": [)" +
         item("one", true) + ", " + R"({"role": "AXStaticText", "key": "label", "value": "-"}, )" +
         item("two", false) + ", " + item("three", true) + "]" + keys + "}]}]}";
}

TEST(ModelChanges, MenuKeysAndSelectionEffectsChooseTheSameItem) {
  for (bool effects : {false, true}) {
    SCOPED_TRACE(effects ? "selection effects" : "the menu's own keys");
    auto sim = fromJson(menuScene(effects));
    SimDesk& d = *sim;
    d.desk.userActivate(d.pid("ed"));
    auto& p = d.tool("t");
    p.postKey(KeyEvent{125, true, 0, ""}, d.pid("ed"));
    p.postKey(KeyEvent{125, true, 0, ""}, d.pid("ed"));
    // The text and the disabled item are passed by.
    EXPECT_EQ(d.desk.attribute("three", "AXSelected"), Value(true));
    EXPECT_NE(d.desk.attribute("two", "AXSelected"), Value(true));
    auto selected = d.desk.attribute("menu", "AXSelectedChildren");
    const Value::List* list = selected ? selected->as<Value::List>() : nullptr;
    ASSERT_TRUE(list && list->size() == 1 && list->front().as<Element>());
    EXPECT_EQ(list->front().as<Element>()->id, d.desk.find("three"));

    p.postKey(KeyEvent{36, true, 0, ""}, d.pid("ed"));
    // Picking an item of an app-level menu closes it, and the item's press does its work.
    EXPECT_FALSE(d.desk.shown("menu"));
    EXPECT_EQ(d.desk.attribute("three", "AXTitle"), Value("picked"));
    EXPECT_EQ(d.desk.attribute("two", "AXTitle"), Value("two"));
  }
}

// A field focused inside a group, and an app-level menu whose item can take the focus; the
// signals "hide" and "close" hide the group and the menu as a scene's effects.
constexpr const char* kHidingScene = R"({"apps": [{"key": "ed", "bundleId": "com.example.ed",
  "bundle": "Ed.app",
  "reactions": [{"on": "signal", "name": "hide", "do": [{"hide": "box"}]},
                {"on": "signal", "name": "close", "do": [{"hide": "menu"}]}],
  "windows": [{"key": "doc", "title": "demo", "children": [
    {"role": "AXGroup", "key": "box", "children": [
      {"role": "AXTextField", "key": "field", "value": "", "focused": true}]}]}],
  "menus": [{"role": "AXMenu", "key": "menu", "hidden": true, "children": [
    {"role": "AXMenuItem", "key": "one", "title": "One"}]}]}]})";

// Focus leaves what is hidden, however it is hidden, and showing it again gives none back.
TEST(ModelChanges, HidingTakesTheFocusAlongAndShowingGivesItNoneBack) {
  struct Case {
    const char* what;
    const char* focused;  // the element focused before it is hidden
    std::function<void(SimDesk&)> hide;
    const char* shown;  // shown again afterwards
  };
  const Case cases[] = {
      {"a hide effect on the field's group", "field",
       [](SimDesk& d) { d.desk.signal(d.pid("ed"), "hide"); }, "box"},
      {"the desktop hides the field's group", "field", [](SimDesk& d) { d.desk.hide("box"); },
       "box"},
      {"a menu closed by Escape", "one",
       [](SimDesk& d) {
         d.tool("t").postKey(KeyEvent{53, true, 0, ""}, d.pid("ed"));
       },
       "menu"},
      {"a menu closed by a hide effect", "one",
       [](SimDesk& d) { d.desk.signal(d.pid("ed"), "close"); }, "menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sim = fromJson(kHidingScene);
    SimDesk& d = *sim;
    d.desk.userActivate(d.pid("ed"));
    if (std::string(c.shown) == "menu") {  // the item takes the focus in the open menu
      ASSERT_TRUE(d.desk.show("menu"));
      ASSERT_TRUE(d.desk.focus(c.focused));
    }
    ASSERT_EQ(d.desk.focused(d.pid("ed")), d.desk.find(c.focused));
    c.hide(d);
    ASSERT_FALSE(d.desk.shown(c.shown));
    ASSERT_TRUE(d.desk.show(c.shown));
    Element app = d.tool("t").applicationElement(d.pid("ed"));
    EXPECT_EQ(platform::copyAttribute(app, "AXFocusedUIElement").error, platform::kAXErrorNoValue);
    EXPECT_EQ(d.desk.focused(d.pid("ed")), std::nullopt);
  }
}

}  // namespace
