// Every scene of scenes/ served by `simdesk serve` and dumped by `simdesk dump`, held against the
// text recorded beside this test, so that a scene that drifts (an element lost or moved, a
// label changed) is seen. After an intended change of a scene, record its text again by running
// this test with CORVANE_RECORD_DUMPS=1 and read the difference before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/build_paths.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

namespace fs = std::filesystem;

std::string recordedPath(const std::string& scene) {
  return testsupport::sourceDir("tests/scenes") + "/" + fs::path(scene).stem().string() + ".dump";
}

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The dump of the scene as a person sees it: served, then asked over the socket.
std::string servedDump(const std::string& scene) {
  testsupport::TempDir dir;
  const std::string socket = dir / "desk.sock";
  testsupport::ChildProcess server("simdesk", {"serve", testsupport::scenePath(scene), "--socket",
                                               socket, "--bundles", dir / "bundles"});
  EXPECT_TRUE(server.started());
  const std::string serving = server.readLine();
  EXPECT_NE(serving.find("serving"), std::string::npos) << serving;
  auto dump = testsupport::runProcess("simdesk", {"--socket", socket, "dump"});
  EXPECT_EQ(dump.status, 0) << dump.err;
  server.stop();
  return dump.out;
}

class SceneDump : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneDump, MatchesTheRecordedText) {
  const std::string scene = GetParam();
  const std::string dump = servedDump(scene);
  const std::string recorded = recordedPath(scene);
  if (std::getenv("CORVANE_RECORD_DUMPS")) {
    std::ofstream(recorded) << dump;
    GTEST_SKIP() << "recorded " << recorded;
  }
  ASSERT_TRUE(fs::exists(recorded)) << "no recorded dump of " << scene << " at " << recorded
                                    << " (record it with CORVANE_RECORD_DUMPS=1)";
  EXPECT_EQ(dump, contents(recorded))
      << scene << " no longer dumps as recorded; when the change is meant, record it again "
      << "with CORVANE_RECORD_DUMPS=1";
}

std::vector<std::string> sceneFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(testsupport::sourceDir("scenes")))
    if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneDump, ::testing::ValuesIn(sceneFiles()),
                         [](const auto& info) {
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Every recorded text belongs to a scene, so a removed scene leaves none behind.
TEST(SceneDumps, EachRecordedTextHasItsScene) {
  for (const auto& entry : fs::directory_iterator(testsupport::sourceDir("tests/scenes"))) {
    if (entry.path().extension() != ".dump") continue;
    EXPECT_TRUE(fs::exists(testsupport::scenePath(entry.path().stem().string() + ".json")))
        << entry.path();
  }
}

}  // namespace
