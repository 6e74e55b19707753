// `simdesk record` against served scenes: what it records serves again as the same desktop.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "simdesk/server/record.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace simdesk::server {
namespace {

// A dump without the scene's own keys (`#key` at a line's end, the app's key): those are the
// scene file's names, which no desktop shows.
std::string withoutKeys(const std::string& dump) {
  static const std::regex key(" #[^ \n]+$", std::regex::multiline);
  static const std::regex appKey("^app [^ \n]+ ", std::regex::multiline);
  return std::regex_replace(std::regex_replace(dump, key, ""), appKey, "app ");
}

// The process a recording is of (a scene may run a second copy of the client).
platform::Pid recordedPid(const std::string& scene) {
  static const std::regex pid("\"pid\": ?([0-9]+)");
  std::smatch m;
  return std::regex_search(scene, m, pid) ? std::stoi(m[1]) : 0;
}

struct Case {
  const char* scene;
  const char* bundleId;
};

// Serve a scene, record its (frontmost) client with the command, serve the recording, record
// that: the desktop's dumps agree and the second recording is the first, byte for byte.
TEST(Record, ARecordingServesAsTheSameDesktop) {
  const Case cases[] = {
      {"workbuddy-main.json", "com.tencent.workbuddy.mac"},
      {"workbuddy-projects.json", "com.tencent.workbuddy.mac"},
      {"trae-agent-sidebar.json", "cn.trae.app"},
      {"qwen-local-project.json", "com.alibaba.tongyi"},
      {"workbuddy-group.json", "com.tencent.workbuddy.mac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    testsupport::SimDesk source(c.scene);
    ASSERT_TRUE(source.ok()) << source.error();
    testsupport::ServedDesktop served(source.desk);
    ASSERT_TRUE(served.ok()) << served.error();
    auto recorded = served.run(testsupport::binary("simdesk"),
                               {"record", "--app", c.bundleId, "--with-values"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;

    testsupport::TempDir bundles;
    Desktop replay;
    ASSERT_EQ(replay.loadJson(recorded.out, bundles.path()), std::nullopt);
    platform::Platform& onReplay = replay.platformFor("simdesk");
    std::ostringstream again;
    ASSERT_EQ(recordScene(onReplay, {c.bundleId, {}, {}, true}, again), std::nullopt);
    EXPECT_EQ(again.str(), recorded.out);

    std::string before = source.desk.dump(recordedPid(recorded.out));
    std::string after = replay.dump(recordedPid(recorded.out));
    EXPECT_NE(before.find('\n'), std::string::npos);
    EXPECT_EQ(withoutKeys(after), withoutKeys(before));
  }
}

// One read per element and one of the application, besides the time-out and the request for
// web content: nothing is read twice.
TEST(Record, ReadsEachElementOnce) {
  testsupport::SimDesk source("trae-agent-sidebar.json");
  ASSERT_TRUE(source.ok()) << source.error();
  std::ostringstream out;
  ASSERT_EQ(recordScene(source.tool("simdesk"), {"cn.trae.app", {}, {}, true}, out), std::nullopt);
  size_t elements = 0;
  for (size_t at = out.str().find("\"role\""); at != std::string::npos;
       at = out.str().find("\"role\"", at + 1))
    ++elements;
  EXPECT_EQ(source.desk.log().count("copyAttributes"), static_cast<int64_t>(elements) + 1);
  EXPECT_EQ(source.desk.log().count("copyAttribute"), 0);
  EXPECT_EQ(source.desk.log().requests(), static_cast<int64_t>(elements) + 3);
}

// What the user typed stays out unless asked for; --window and --depth cut the walk.
TEST(Record, LeavesTypedTextOutAndCutsWhereAsked) {
  Scene scene;
  scene.add(app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
                .win(window("WorkBuddy", "main")
                         .frame(0, 0, 800, 600)
                         .kids({node("AXGroup", "g")
                                    .kids({
                                        node("AXTextArea", "composer").value("私人草稿 draft"),
                                        node("AXTextField", "name").value("typed name"),
                                        node("AXStaticText", "label").value("Shown text"),
                                    })}))
                .win(window("Settings", "other").frame(900, 0, 300, 300)));
  testsupport::SimDesk source(scene);
  ASSERT_TRUE(source.ok()) << source.error();
  platform::Platform& p = source.tool("simdesk");

  std::ostringstream plain;
  ASSERT_EQ(recordScene(p, {"com.tencent.workbuddy.mac", {}, {}, false}, plain), std::nullopt);
  EXPECT_EQ(plain.str().find("私人草稿"), std::string::npos);
  EXPECT_EQ(plain.str().find("typed name"), std::string::npos);
  EXPECT_NE(plain.str().find("Shown text"), std::string::npos);
  EXPECT_NE(plain.str().find("\"AXTextArea\""), std::string::npos);  // the field itself stays
  EXPECT_NE(plain.str().find("Settings"), std::string::npos);

  std::ostringstream cut;
  ASSERT_EQ(recordScene(p, {"com.tencent.workbuddy.mac", 2, 1, true}, cut), std::nullopt);
  EXPECT_NE(cut.str().find("Settings"), std::string::npos);
  EXPECT_EQ(cut.str().find("\"WorkBuddy\""), std::string::npos);

  std::ostringstream shallow;
  ASSERT_EQ(recordScene(p, {"com.tencent.workbuddy.mac", 1, 1, true}, shallow), std::nullopt);
  EXPECT_NE(shallow.str().find("\"AXGroup\""), std::string::npos);
  EXPECT_EQ(shallow.str().find("\"AXTextArea\""), std::string::npos);

  std::ostringstream none;
  EXPECT_NE(recordScene(p, {"com.example.none", {}, {}, false}, none), std::nullopt);
  EXPECT_NE(recordScene(p, {"com.tencent.workbuddy.mac", 3, {}, false}, none), std::nullopt);
}

}  // namespace
}  // namespace simdesk::server
