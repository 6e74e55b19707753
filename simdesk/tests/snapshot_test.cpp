// A desktop restored from a snapshot is the desktop that was saved: the same model, clock, due
// work, pasteboard, log, tools' time-outs and open panel, and the same run from it.
#include <gtest/gtest.h>

#include <filesystem>

#include "simdesk/open_panel.h"
#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using platform::KeyEvent;
using platform::Value;

// A client that lists the folder its open panel reports and shows a note 5 s after "soon".
constexpr const char* kClient = R"json({
  "templates": {"row": [{"role": "AXStaticText", "key": "row", "value": "${folderName}"}]},
  "apps": [{"key": "c", "bundleId": "com.example.c", "bundle": "C.app",
    "reactions": [{"on": "signal", "name": "folderChosen", "do": [{"append": "list", "with": "row"}]},
                  {"on": "signal", "name": "soon", "do": [{"show": "note", "after": 5}]}],
    "windows": [{"key": "w", "title": "C", "frame": [0, 0, 800, 600], "children": [
      {"role": "AXGroup", "key": "list", "frame": [10, 40, 300, 300]},
      {"role": "AXStaticText", "key": "note", "value": "later", "hidden": true}]}]}]
})json";

// What a snapshot must bring back, as text.
std::string desktopAsItStands(Desktop& desk) {
  std::string pasteboard;
  for (const auto& item : desk.pasteboard())
    for (const auto& [type, data] : item.entries) pasteboard += type + "=" + data + ";";
  return desk.dump() + "\n" + desk.log().text() + "\nnow " + std::to_string(desk.now()) +
         " changes " + std::to_string(desk.changeCount()) + " pasteboard " + pasteboard;
}

// A user and a tool at work on the desktop as the set-up left it: the tool's time-out paid on an
// unresponsive client, the panel's Go-to sheet used and the panel confirmed (it closes 1 s
// later and reports the folder), the pasteboard copied over, the clock past the delayed note.
std::string play(Desktop& desk, const std::string& folder) {
  const platform::Pid pid = *desk.pidOf("c");
  auto& tool = desk.platformFor("t");
  desk.setUnresponsive(pid, true);
  platform::copyAttribute(desk.handle(tool, "w"), "AXTitle");
  desk.setUnresponsive(pid, false);
  tool.setMessagingTimeout(tool.applicationElement(pid), 5);

  tool.postKey(KeyEvent{platform::kKeyG, true, platform::kFlagCommand | platform::kFlagShift, ""},
               pid);
  tool.postKey(KeyEvent{0, true, 0, folder}, pid);
  tool.postKey(KeyEvent{platform::kKeyReturn, true, 0, ""}, pid);
  platform::performAction(desk.handle(tool, "openPanel.ok"), "AXPress");
  desk.userCopy("changed");
  desk.advance(6);
  return desktopAsItStands(desk);
}

TEST(Snapshot, ARestoredDesktopIsTheOneThatWasSaved) {
  testsupport::TempDir root;
  std::filesystem::create_directories(root / "Projects/a");
  std::filesystem::create_directories(root / "Projects/b");
  const std::string chosen = std::filesystem::canonical(root / "Projects/b").string();
  Desktop desk;
  ASSERT_FALSE(desk.loadJson(kClient, root / "Apps"));
  const platform::Pid pid = *desk.pidOf("c");
  auto& tool = desk.platformFor("t");
  ASSERT_EQ(tool.setMessagingTimeout(tool.applicationElement(pid), 2), platform::kAXErrorSuccess);
  desk.userCopy("saved");
  desk.signal(pid, "soon");
  desk.advance(1);
  OpenPanelOptions options;
  options.folder = root / "Projects/a";
  options.closeDelay = 1;
  ASSERT_TRUE(openPanel(desk, pid, options));

  const Desktop::Snapshot saved = desk.snapshot();
  const std::string before = desktopAsItStands(desk);
  const std::string first = play(desk, chosen);
  // The run did what it says: the panel reported the folder, the note came, time passed.
  EXPECT_EQ(desk.attribute("row", "AXValue"), Value("b"));
  EXPECT_TRUE(desk.shown("note"));
  EXPECT_FALSE(desk.find("openPanel.ok"));
  EXPECT_DOUBLE_EQ(desk.now(), 1 + 2 + 6);

  ASSERT_TRUE(desk.restore(saved));
  EXPECT_EQ(desktopAsItStands(desk), before);
  EXPECT_FALSE(desk.find("row"));
  // The same run from the restored desktop: the time-out is the saved one, the panel shows and
  // delivers as it did, the note is due again.
  EXPECT_EQ(play(desk, chosen), first);

  ASSERT_TRUE(desk.restore(saved));
  EXPECT_EQ(desktopAsItStands(desk), before);
}

TEST(Snapshot, RestoresOnlyTheDesktopItWasTakenOf) {
  testsupport::TempDir root;
  Desktop one, other;
  ASSERT_FALSE(one.loadJson(kClient, root / "One"));
  ASSERT_FALSE(other.loadJson(kClient, root / "Other"));
  other.hide("w");
  const std::string otherBefore = other.dump();
  EXPECT_FALSE(other.restore(one.snapshot()));
  EXPECT_FALSE(other.restore(Desktop::Snapshot()));
  EXPECT_EQ(other.dump(), otherBefore);
}

TEST(Snapshot, AHookRegisteredAfterItStaysOverARestore) {
  testsupport::TempDir root;
  Desktop desk;
  ASSERT_FALSE(desk.loadJson(kClient, root / "Apps"));
  const Desktop::Snapshot saved = desk.snapshot();
  desk.registerHook("mark", [](Context& c) { c.desk.set("note", "AXValue", Value("marked")); });
  ASSERT_TRUE(desk.restore(saved));
  ASSERT_TRUE(desk.append("list", node("AXButton", "b").on(Trigger::Press, {hook("mark")})));
  auto& tool = desk.platformFor("t");
  EXPECT_EQ(platform::performAction(desk.handle(tool, "b"), "AXPress"), platform::kAXErrorSuccess);
  EXPECT_EQ(desk.attribute("note", "AXValue"), Value("marked"));
}

}  // namespace
