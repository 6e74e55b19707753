// Reactions that show what a signal told the client: the open panel's chosen folder in a list.
#include <gtest/gtest.h>

#include <filesystem>

#include "simdesk/open_panel.h"
#include "tests/support/scene.h"

namespace {

using namespace simdesk;
using platform::Value;
using testsupport::SimDesk;

// A client that lists every folder the panel reports, by name, and notes the last path.
constexpr const char* kScene = R"json({
  "templates": {"row": [{"role": "AXButton", "key": "row", "title": "${folderName}",
                         "help": "${folder} (${folderName})"}]},
  "apps": [{"key": "c", "bundleId": "com.example.c", "bundle": "C.app",
    "reactions": [{"on": "signal", "name": "folderChosen",
                   "do": [{"append": "list", "with": "row"},
                          {"set": "last", "attrs": {"AXValue": "${folder}", "AXHelp": "${other}"}}]}],
    "windows": [{"key": "w", "title": "C", "frame": [0, 0, 800, 600], "children": [
      {"role": "AXGroup", "key": "list", "frame": [10, 40, 300, 300]},
      {"role": "AXStaticText", "key": "last", "value": "", "frame": [10, 400, 300, 20]}]}]}]
})json";

TEST(SignalArguments, TemplatesAndSetsShowTheArgumentsTheSignalCarried) {
  testsupport::TempDir root;
  const std::string folder = root / "Projects/新项目";
  std::filesystem::create_directories(folder);
  Desktop desk;
  ASSERT_FALSE(desk.loadJson(kScene, root / "Apps"));
  auto pid = desk.pidOf("c");
  ASSERT_TRUE(pid);

  desk.signal(*pid, "folderChosen", {{"folder", "/a/b"}, {"folderName", "b"}});
  EXPECT_EQ(desk.attribute("row", "AXTitle"), Value("b"));
  EXPECT_EQ(desk.attribute("row", "AXHelp"), Value("/a/b (b)"));
  // An argument the signal did not carry stays as written.
  EXPECT_EQ(desk.attribute("last", "AXValue"), Value("/a/b"));
  EXPECT_EQ(desk.attribute("last", "AXHelp"), Value("${other}"));

  // The open panel reports the chosen folder with its name.
  OpenPanelOptions options;
  options.folder = folder;
  ASSERT_TRUE(openPanel(desk, *pid, options));
  auto& user = desk.platformFor("user-test");
  ASSERT_EQ(platform::performAction(desk.handle(user, "openPanel.ok"), "AXPress"),
            platform::kAXErrorSuccess);
  EXPECT_EQ(desk.attribute("row", "AXTitle"), Value("新项目"));
  EXPECT_EQ(desk.attribute("last", "AXValue"), Value(std::filesystem::canonical(folder).string()));
}

}  // namespace
