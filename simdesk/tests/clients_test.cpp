// What clients' windows do beyond plain trees, each written in scene JSON: context menus that are
// no windows, menu keys, late answers that still act, the pasteboard's record, the host of a
// plug-in, pointer leave, Electron editors, check boxes, a main window apart from the focused one,
// and what each request costs.
#include <gtest/gtest.h>

#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using platform::Element;
using platform::KeyEvent;
using platform::MouseEvent;
using platform::MouseType;
using platform::PasteboardItem;
using platform::Value;
using testsupport::SimDesk;
using testsupport::stroke;

// A desktop loaded from scene JSON text.
struct JsonDesk {
  // Members are built in the order they are declared and destroyed in reverse, so the folder given
  // to loadJson exists before desk loads and goes only after desk is gone. Keep root above desk.
  testsupport::TempDir root;
  Desktop desk;
  std::string error;
  // A load error is not thrown but kept as text in error, which stays empty on success. Tests
  // therefore assert that it is empty before they use the desk; without that, a bad scene would
  // show up later as failures that seem to have nothing to do with loading.
  explicit JsonDesk(const std::string& json) {
    if (auto e = desk.loadJson(json, root.path())) error = *e;
  }
  // The name matters: a tool that the scene lists under an app's "tools" acts from inside that
  // app, as kHost shows. The default "t" is in no such list here.
  platform::Platform& tool(const std::string& name = "t") { return desk.platformFor(name); }
  // The handle is bound to the platform of the named tool, which is how free functions such as
  // performAction and copyAttribute know where to send their request without being passed a
  // platform.
  Element el(const std::string& key, const std::string& tool = "t") {
    return desk.handle(desk.platformFor(tool), key);
  }
  // An unknown app key gives 0 instead of failing, so a mistyped key surfaces only in the checks
  // that use the pid.
  platform::Pid pid(const std::string& app) { return desk.pidOf(app).value_or(0); }
};

void click(platform::Platform& p, platform::Point at) {
  p.postMouse(MouseEvent{MouseType::LeftDown, at});
  p.postMouse(MouseEvent{MouseType::LeftUp, at});
}

// Unpacks a list attribute for comparison. A value that is no list gives an empty result and
// entries that are not elements are dropped, so this alone cannot tell a failed read from an empty
// list.
std::vector<Element> elements(const platform::AXResult<Value>& r) {
  std::vector<Element> out;
  if (auto list = r.value.as<Value::List>())
    for (const auto& v : *list)
      if (auto e = v.as<Element>()) out.push_back(*e);
  return out;
}

// The geometry is deliberate: the menu covers x 100 to 300 and y 100 to 190, which includes the
// button that opens it at 120, 110. The disabled item sits between two enabled ones so that arrow
// keys have something to skip, and the field reacts to key 125 so that a key leaking past the menu
// becomes visible.
const char* kMenus = R"({
  "templates": {
    "rowMenu": [{"role": "AXMenu", "key": "rowMenu", "frame": [100, 100, 200, 90], "children": [
      {"role": "AXMenuItem", "key": "edit", "title": "编辑", "frame": [100, 100, 200, 30],
       "on": [{"on": "press", "do": [{"show": "editDialog"}]}]},
      {"role": "AXMenuItem", "key": "archive", "title": "Archive", "enabled": false,
       "frame": [100, 130, 200, 30]},
      {"role": "AXMenuItem", "key": "remove", "title": "Remove", "frame": [100, 160, 200, 30],
       "on": [{"on": "press", "do": [{"show": "removed"}]}]}]}]
  },
  "apps": [{"key": "codex", "bundleId": "com.openai.codex", "bundle": "Codex.app",
    "menus": [{"role": "AXMenu", "key": "appMenu", "hidden": true, "children": [
      {"role": "AXMenuItem", "key": "about", "title": "About"}]}],
    "windows": [{"key": "main", "title": "Codex", "frame": [0, 0, 800, 600], "children": [
      {"role": "AXButton", "key": "actions", "title": "Project actions for demo",
       "frame": [120, 110, 40, 20], "on": [{"on": "press", "do": [{"openMenu": "codex", "with": "rowMenu"}]}]},
      {"role": "AXTextField", "key": "field", "value": "", "focused": true,
       "frame": [10, 500, 300, 20],
       "on": [{"on": "key", "code": 125, "do": [{"show": "fieldDown"}]}]},
      {"role": "AXStaticText", "key": "fieldDown", "value": "down", "hidden": true},
      {"role": "AXSheet", "key": "editDialog", "hidden": true},
      {"role": "AXStaticText", "key": "removed", "value": "removed", "hidden": true}]}]}]
})";

TEST(Clients, ContextMenusAreChildrenOfTheAppAndNotWindows) {
  JsonDesk d(kMenus);
  ASSERT_EQ(d.error, "");
  auto& p = d.tool();
  Element app = p.applicationElement(d.pid("codex"));
  // The press opens the menu from the "rowMenu" template, so its keys can be looked up only from
  // here on.
  ASSERT_EQ(performAction(d.el("actions"), "AXPress"), 0);

  Element menu = d.el("rowMenu");
  Element window = d.el("main");
  // The order counts: the window comes first, then the menu. The app's own appMenu is absent
  // because it is still hidden.
  EXPECT_EQ(elements(copyAttribute(app, "AXChildren")), (std::vector<Element>{window, menu}));
  EXPECT_EQ(elements(copyAttribute(app, "AXWindows")), (std::vector<Element>{window}));
  EXPECT_EQ(copyAttribute(app, "AXFocusedWindow").value, Value(window));
  EXPECT_EQ(copyAttribute(d.el("edit"), "AXParent").value, Value(menu));
  // The chain of parents runs from the item to the menu to the app and meets no window, so there
  // is nothing for AXWindow to name and the read fails instead of giving the window underneath.
  EXPECT_EQ(copyAttribute(d.el("edit"), "AXWindow").error, platform::kAXErrorAttributeUnsupported);
  // The menu lies above the window: the point over the button finds the menu's item.
  auto hit = p.elementAtPosition(p.systemWideElement(), {130, 115});
  // The point 130, 115 lies both in the button (x 120 to 160, y 110 to 130) and in the first item
  // (x 100 to 300, y 100 to 130); the item wins.
  EXPECT_EQ(hit.value, d.el("edit"));

  // Picking an item closes the menu, then the item acts.
  ASSERT_EQ(performAction(d.el("edit"), "AXPress"), 0);
  EXPECT_FALSE(d.desk.shown("rowMenu"));
  EXPECT_TRUE(d.desk.shown("editDialog"));
  EXPECT_EQ(elements(copyAttribute(app, "AXChildren")), (std::vector<Element>{window}));
  // The handle was taken while the menu was open. Closing the menu makes it stale, so even a plain
  // role read fails.
  EXPECT_EQ(copyAttribute(menu, "AXRole").error, platform::kAXErrorInvalidUIElement);

  // A scene's own app-level menu, shown by an effect, is listed the same way.
  d.desk.show("appMenu");
  EXPECT_EQ(elements(copyAttribute(app, "AXChildren")),
            (std::vector<Element>{window, d.el("appMenu")}));
}

TEST(Clients, KeysGoToTheOpenMenu) {
  JsonDesk d(kMenus);
  ASSERT_EQ(d.error, "");
  auto& p = d.tool();
  ASSERT_EQ(performAction(d.el("actions"), "AXPress"), 0);
  // A missing attribute, or one that is no boolean, counts as not selected, so items that were
  // never touched can be checked in the same way.
  auto selected = [&](const char* key) {
    auto v = d.desk.attribute(key, "AXSelected");
    return v && v->as<bool>() && *v->as<bool>();
  };
  // The steps build on each other. The first 125 selects "edit", the next passes over the disabled
  // "archive" to "remove", and a third stays there because the selection does not wrap round. 126
  // goes back over "archive" to "edit", and the last step leaves "remove" selected for the Return
  // below.
  struct Step {
    uint16_t code;
    const char* selected;  // the one item selected afterwards
  } steps[] = {{125, "edit"}, {125, "remove"}, {125, "remove"}, {126, "edit"}, {125, "remove"}};
  for (const auto& s : steps) {
    stroke(p, s.code);
    // All three items are checked after each key, so a selection left behind on the previous item
    // fails as well as a missing new one.
    for (const char* item : {"edit", "archive", "remove"})
      EXPECT_EQ(selected(item), std::string(item) == s.selected) << s.code << " " << item;
  }
  EXPECT_FALSE(d.desk.shown("fieldDown"));  // the focused field behind the menu got no key
  stroke(p, 36);                            // Return picks the selected item and closes
  EXPECT_FALSE(d.desk.shown("rowMenu"));
  EXPECT_TRUE(d.desk.shown("removed"));
  EXPECT_FALSE(d.desk.shown("editDialog"));

  // Escape closes a menu without picking anything; then keys reach the window again.
  ASSERT_EQ(performAction(d.el("actions"), "AXPress"), 0);
  // An item has to be selected before Escape, or the check that editDialog stays hidden would
  // prove nothing.
  stroke(p, 125);
  stroke(p, 53);
  EXPECT_FALSE(d.desk.shown("rowMenu"));
  EXPECT_FALSE(d.desk.shown("editDialog"));
  stroke(p, 125);
  // The same key that moved the menu's selection now reaches the field, so its reaction works and
  // its silence earlier was the menu's doing.
  EXPECT_TRUE(d.desk.shown("fieldDown"));
}

// "late" and "refused" return the same error code and differ only in "acts". With it the client
// waits out its time-out and the effect happens all the same; without it the error comes at once
// and nothing happens. The code alone cannot tell a client whether its press took effect.
TEST(Clients, AFaultThatActsAnswersLateButTakesEffect) {
  JsonDesk d(R"({"apps": [{"key": "codex", "bundleId": "com.openai.codex", "bundle": "Codex.app",
    "windows": [{"key": "main", "title": "Codex", "children": [
      {"role": "AXButton", "key": "late", "title": "Remove project",
       "faults": [{"op": "action", "name": "AXPress", "code": -25204, "acts": true}],
       "on": [{"on": "press", "do": [{"show": "done"}]}]},
      {"role": "AXButton", "key": "refused", "title": "Refused",
       "faults": [{"op": "action", "name": "AXPress", "code": -25204}],
       "on": [{"on": "press", "do": [{"show": "done2"}]}]},
      {"role": "AXTextField", "key": "field", "value": "",
       "faults": [{"op": "write", "name": "AXValue", "code": -25204, "acts": true}]},
      {"role": "AXStaticText", "key": "done", "hidden": true},
      {"role": "AXStaticText", "key": "done2", "hidden": true}]}]}]})");
  ASSERT_EQ(d.error, "");
  auto& p = d.tool();
  // The time-out is set on the application element but governs requests to the elements inside it,
  // which is why the late press below takes 1.2 seconds.
  ASSERT_EQ(p.setMessagingTimeout(p.applicationElement(d.pid("codex")), 1.2), 0);

  double start = p.now();
  EXPECT_EQ(performAction(d.el("late"), "AXPress"), platform::kAXErrorCannotComplete);
  EXPECT_DOUBLE_EQ(p.now() - start, 1.2);
  EXPECT_TRUE(d.desk.shown("done"));

  // This start also serves the write to the field further down: the refused press adds 0 and the
  // late write adds 1.2, so the total there is again 1.2.
  start = p.now();
  EXPECT_EQ(performAction(d.el("refused"), "AXPress"), platform::kAXErrorCannotComplete);
  EXPECT_DOUBLE_EQ(p.now() - start, 0);
  EXPECT_FALSE(d.desk.shown("done2"));

  EXPECT_EQ(setAttribute(d.el("field"), "AXValue", Value("typed")),
            platform::kAXErrorCannotComplete);
  // The value is read from the desktop itself, not through the faulty element's client interface,
  // to show that the write landed although its answer was an error.
  EXPECT_EQ(*d.desk.attribute("field", "AXValue"), Value("typed"));
  EXPECT_DOUBLE_EQ(p.now() - start, 1.2);
}

const char* kPasteboard = R"({
  "pasteboard": {"changeCount": 4, "items": [[["public.utf8-plain-text", "mine"]]],
                 "refusesWrites": true},
  "apps": [{"key": "wb", "bundleId": "com.tencent.workbuddy.mac", "bundle": "WorkBuddy.app"}]
})";

TEST(Clients, PasteboardWritesAreLoggedWithTheirItemsAndCanBeRefused) {
  JsonDesk d(kPasteboard);
  ASSERT_EQ(d.error, "");
  auto& p = d.tool("agent-courier");
  // Read before the clear, as a tool does that wants to put the user's items back. It is also the
  // log's first entry, which the indexes further down depend on.
  std::vector<PasteboardItem> mine = p.pasteboardItems();
  PasteboardItem message{{{platform::kPlainTextType, "brief"}, {platform::kTransientType, "1"}}};

  EXPECT_EQ(p.clearPasteboard(), 5);
  EXPECT_FALSE(p.writePasteboard({message}));  // refused: nothing written
  EXPECT_TRUE(p.pasteboardItems().empty());
  // count includes refused attempts, while pasteboardWrites lists only those that went through.
  EXPECT_EQ(d.desk.log().count("writePasteboard"), 1);
  EXPECT_TRUE(d.desk.log().pasteboardWrites().empty());

  d.desk.refusePasteboardWrites(false);
  ASSERT_TRUE(p.writePasteboard({message}));
  // Clearing moves the change count and writing does not: it goes from 5 to 6 although a refused
  // and an accepted write came between.
  ASSERT_EQ(p.clearPasteboard(), 6);
  // The length 2 is needed because the bytes begin with a NUL; without it the string would end
  // there and be empty.
  std::vector<PasteboardItem> restored = {PasteboardItem{
      {{platform::kPlainTextType, "mine"}, {"public.rtf", std::string("\0\xff", 2)}}}};
  ASSERT_TRUE(p.writePasteboard(restored));
  EXPECT_EQ(d.desk.log().pasteboardWrites(),
            (std::vector<std::vector<PasteboardItem>>{{message}, restored}));
  Log log = d.desk.log();
  EXPECT_EQ(log.count("writePasteboard"), 3);
  // Index 2 because the read of the items and the first clear were logged before it.
  EXPECT_EQ(log.entries()[2].op, "writePasteboard");
  EXPECT_EQ(log.entries()[2].code, 1);  // the refused one, with what it would have written
  EXPECT_EQ(log.entries()[2].items, std::vector<PasteboardItem>{message});
  EXPECT_NE(log.text().find("public.rtf=\"\\x00\\xff\""), std::string::npos);
  // The bytes 00 FF are not valid UTF-8, so the JSON log carries them as base64, where the text
  // log escapes them.
  EXPECT_NE(log.json().find(R"(["public.rtf",{"base64":"AP8="}])"), std::string::npos);
  EXPECT_EQ(mine.size(), 1u);
}

const char* kHost = R"({
  "front": "corvane",
  "apps": [
    {"key": "corvane", "bundleId": "com.corvane.desktop", "bundle": "Corvane.app",
     "tools": ["sidebar-pruner"]},
    {"key": "codex", "bundleId": "com.openai.codex", "bundle": "Codex.app"},
    {"key": "notes", "bundleId": "com.apple.Notes", "bundle": "Notes.app"}]
})";

// The first argument of yieldActivation is the app giving way, and the second of activateFrom is
// the app being taken over from. Both must be the host, and the host must be active. The same pair
// of calls is made twice, first with the host in front and then behind, so only its state can
// explain the different answers.
TEST(Clients, AToolInsideAHostHandsActivationOverOnlyWhileTheHostIsActive) {
  JsonDesk d(kHost);
  ASSERT_EQ(d.error, "");
  auto& addon = d.tool("sidebar-pruner");
  platform::Pid host = d.pid("corvane"), codex = d.pid("codex"), notes = d.pid("notes");
  ASSERT_TRUE(addon.currentApplication());
  EXPECT_EQ(addon.currentApplication()->pid, host);
  EXPECT_EQ(addon.currentApplication()->bundleIdentifier, "com.corvane.desktop");
  EXPECT_TRUE(addon.currentApplication()->active);
  EXPECT_FALSE(d.tool("agent-courier").currentApplication());  // a process of its own

  EXPECT_FALSE(addon.yieldActivation(notes, codex));  // only its own app can yield
  EXPECT_FALSE(addon.activateFrom(codex, notes, 0));
  // The yield comes first, while the host is still active; after the activation below codex is in
  // front.
  EXPECT_TRUE(addon.yieldActivation(host, codex));
  EXPECT_TRUE(addon.activateFrom(codex, host, 0));
  EXPECT_EQ(d.desk.frontmost(), codex);

  // With the host in the background the hand-over fails and changes nothing.
  d.desk.userActivate(notes);
  EXPECT_FALSE(addon.yieldActivation(host, codex));
  EXPECT_FALSE(addon.activateFrom(codex, host, 0));
  EXPECT_EQ(d.desk.frontmost(), notes);
  EXPECT_FALSE(addon.currentApplication()->active);
}

TEST(Clients, HoverRevealedButtonsHideWhenThePointerLeaves) {
  JsonDesk d(R"({"apps": [{"key": "codex", "bundleId": "com.openai.codex", "bundle": "Codex.app",
    "windows": [{"key": "main", "title": "Codex", "frame": [0, 0, 800, 600], "children": [
      {"role": "AXRow", "key": "row", "frame": [0, 100, 300, 30],
       "on": [{"on": "hover", "do": [{"show": "rowActions"}]},
              {"on": "leave", "do": [{"hide": "rowActions"}]}],
       "children": [{"role": "AXButton", "key": "rowActions", "hidden": true,
                     "frame": [260, 105, 30, 20]}]}]}]}]})");
  ASSERT_EQ(d.error, "");
  // The second point lies on the revealed button, which is a child of the row, so moving there
  // must not count as leaving the row. The third is below the row, whose frame ends at y 130, and
  // hides the button; the fourth enters again and shows it once more.
  struct Step {
    platform::Point at;
    bool shown;
  } steps[] = {{{10, 110}, true}, {{270, 110}, true}, {{10, 200}, false}, {{20, 105}, true}};
  for (const auto& s : steps) {
    d.tool().postMouse(MouseEvent{MouseType::Moved, s.at});
    EXPECT_EQ(d.desk.shown("rowActions"), s.shown) << s.at.x << "," << s.at.y;
  }
}

const char* kEditor = R"({
  "apps": [{"key": "wb", "bundleId": "com.tencent.workbuddy.mac", "bundle": "WorkBuddy.app",
    "windows": [{"key": "main", "title": "WorkBuddy", "frame": [0, 0, 800, 600], "children": [
      {"role": "AXTextArea", "key": "composer", "value": "", "electron": true, "focused": true,
       "frame": [10, 400, 500, 80]},
      {"role": "AXButton", "key": "send", "title": "发送", "enabledBy": "composer",
       "enabledOnPaste": false, "frame": [520, 450, 60, 30],
       "on": [{"on": "press", "do": [{"show": "sent"}]}]},
      {"role": "AXCheckBox", "key": "agree", "title": "Agree", "value": 0,
       "frame": [10, 500, 20, 20]},
      {"role": "AXStaticText", "key": "sent", "hidden": true}]}]}]
})";

TEST(Clients, ElectronEditorsRenderBlanksAndEnableTheirSendButtonByContent) {
  JsonDesk d(kEditor);
  ASSERT_EQ(d.error, "");
  auto& p = d.tool();
  // Reads what a client sees. The desktop's own attribute call, used after the paste, gives the
  // stored text without the characters that stand in for blanks.
  auto shownValue = [&] { return copyAttribute(d.el("composer"), "AXValue").value; };
  auto enabled = [&] { return copyAttribute(d.el("send"), "AXEnabled").value; };
  // An empty editor does not read as an empty string, so a client that checks for one must allow
  // for the zero-width space.
  EXPECT_EQ(shownValue(), Value("\u200B"));
  EXPECT_EQ(enabled(), Value(false));

  // Success here means only that the request was accepted: a disabled button answers 0 as well.
  ASSERT_EQ(performAction(d.el("send"), "AXPress"), 0);
  EXPECT_FALSE(d.desk.shown("sent"));  // disabled: the press does nothing

  stroke(p, 0, 0, "line");
  EXPECT_EQ(enabled(), Value(true));
  // One delete for each of the four characters of "line"; the button goes off once the editor is
  // empty.
  stroke(p, 51);
  stroke(p, 51);
  stroke(p, 51);
  stroke(p, 51);
  EXPECT_EQ(enabled(), Value(false));

  // A paste fills the editor but this client looks only at keys: enabled after one more key.
  p.clearPasteboard();
  p.writePasteboard({PasteboardItem{{{platform::kPlainTextType, "a\n\nb"}}}});
  stroke(p, 9, platform::kFlagCommand);
  EXPECT_EQ(*d.desk.attribute("composer", "AXValue"), Value("a\n\nb"));
  EXPECT_EQ(shownValue(), Value("a\n\u200B\nb"));
  EXPECT_EQ(enabled(), Value(false));
  // A space at the end is shown as a no-break space. This key also makes the client look at its
  // content again, which is what enables the button after the paste.
  stroke(p, 49);
  EXPECT_EQ(shownValue(), Value("a\n\u200B\nb\u00A0"));
  EXPECT_EQ(enabled(), Value(true));
  ASSERT_EQ(performAction(d.el("send"), "AXPress"), 0);
  EXPECT_TRUE(d.desk.shown("sent"));

  // A value written outright counts as content too.
  ASSERT_EQ(setAttribute(d.el("composer"), "AXValue", Value("  \u200B ")), 0);
  // Spaces and zero-width spaces alone do not count as content. The button was enabled before the
  // write, so this also shows that a direct write is noticed without a key.
  EXPECT_EQ(enabled(), Value(false));
}

TEST(Clients, CheckBoxesToggleOnPressAndClick) {
  JsonDesk d(kEditor);
  ASSERT_EQ(d.error, "");
  ASSERT_EQ(performAction(d.el("agree"), "AXPress"), 0);
  // The state is the number 0 or 1, not a boolean, so Value(true) is not what a client should
  // compare with.
  EXPECT_EQ(copyAttribute(d.el("agree"), "AXValue").value, Value(1));
  click(d.tool(), {15, 505});
  EXPECT_EQ(copyAttribute(d.el("agree"), "AXValue").value, Value(0));
}

TEST(Clients, TheMainWindowCanDifferFromTheFocusedOne) {
  JsonDesk d(R"({"apps": [{"key": "codex", "bundleId": "com.openai.codex", "bundle": "Codex.app",
    "windows": [{"key": "palette", "title": "Find", "subrole": "AXFloatingWindow"},
                {"key": "doc", "title": "demo", "main": true},
                {"key": "other", "title": "other"}]}]})");
  ASSERT_EQ(d.error, "");
  Element app = d.tool().applicationElement(d.pid("codex"));
  auto window = [&](const char* name) { return copyAttribute(app, name).value; };
  EXPECT_EQ(window("AXFocusedWindow"), Value(d.el("palette")));
  EXPECT_EQ(window("AXMainWindow"), Value(d.el("doc")));
  EXPECT_EQ(copyAttribute(d.el("doc"), "AXMain").value, Value(true));
  EXPECT_EQ(copyAttribute(d.el("palette"), "AXMain").value, Value(false));
  // Main and focused are separate flags: doc is the main window while palette has the focus.
  EXPECT_EQ(copyAttribute(d.el("doc"), "AXFocused").value, Value(false));

  // Raising a standard window makes it focused and main.
  ASSERT_EQ(performAction(d.el("other"), "AXRaise"), 0);
  EXPECT_EQ(window("AXFocusedWindow"), Value(d.el("other")));
  // Raising moves both roles, so the "main" mark in the scene sets only the starting state.
  EXPECT_EQ(window("AXMainWindow"), Value(d.el("other")));
}

TEST(Clients, EveryRequestCostsItsLatency) {
  JsonDesk d(R"({"latency": {"accessibility": 0.00025, "input": 0.001, "pasteboard": 0.002},
    "apps": [{"key": "wb", "bundleId": "com.tencent.workbuddy.mac", "bundle": "WorkBuddy.app",
      "windows": [{"key": "main", "title": "WorkBuddy", "children": [
        {"role": "AXButton", "key": "b", "title": "B"}]}]}]})");
  ASSERT_EQ(d.error, "");
  auto& p = d.tool();
  platform::Pid pid = d.pid("wb");
  // The costs are read off the virtual clock, so they do not depend on the machine's speed. The
  // handle is looked up inside the timed request and adds nothing to it.
  struct Case {
    const char* what;
    std::function<void()> request;
    double cost;
  } cases[] = {
      {"read", [&] { copyAttribute(d.el("b"), "AXTitle"); }, 0.00025},
      {"batched read",
       [&] {
         // Two attributes in one request cost one latency, not two.
         copyAttributes(d.el("b"), {"AXRole", "AXTitle"});
       },
       0.00025},
      {"failed read", [&] { copyAttribute(d.el("b"), "AXNothing"); }, 0.00025},
      {"action", [&] { performAction(d.el("b"), "AXPress"); }, 0.00025},
      {"hit test",
       [&] {
         p.elementAtPosition(p.systemWideElement(), {1, 1});
       },
       0.00025},
      {"key",
       [&] {
         // A single key-down. A stroke posts down and up and would cost 0.002.
         p.postKey(KeyEvent{49, true, 0, {}});
       },
       0.001},
      {"mouse",
       [&] {
         p.postMouse(MouseEvent{MouseType::Moved, {5, 5}});
       },
       0.001},
      {"pasteboard", [&] { p.pasteboardChangeCount(); }, 0.002},
      {"frontmost", [&] { p.frontmostApplication(); }, 0},
  };
  for (const auto& c : cases) {
    double start = p.now();
    c.request();
    // The tolerance absorbs the rounding of adding small costs to a clock that has already moved
    // on.
    EXPECT_NEAR(p.now() - start, c.cost, 1e-12) << c.what;
  }
  // An app that does not answer costs the time-out alone.
  d.desk.setUnresponsive(pid, true);
  p.setMessagingTimeout(p.applicationElement(pid), 0.6);
  double start = p.now();
  copyAttribute(d.el("b"), "AXTitle");
  // The total is 0.6 and not 0.60025: the time-out replaces the usual latency.
  EXPECT_NEAR(p.now() - start, 0.6, 1e-12);
  d.desk.setLatency({});
  d.desk.setUnresponsive(pid, false);
  start = p.now();
  copyAttribute(d.el("b"), "AXTitle");
  // With no latency nothing is added to the clock, so exact equality holds here.
  EXPECT_EQ(p.now(), start);
}

}  // namespace
