// Seeing what a tool saw: `simdesk shot`, traces of served runs and their page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "simdesk/picture.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"
#include "tests/support/svg.h"

namespace {

using testsupport::ProcessResult;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command draws the served desktop as the desktop itself does, whole or one app's windows.
TEST(SimdeskShot, WritesThePictureOfTheServedDesktop) {
  testsupport::SimDesk sim("workbuddy-main.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();
  testsupport::TempDir dir;

  ProcessResult whole = served.run("simdesk", {"shot", "--svg", dir / "desk.svg"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(readFile(dir / "desk.svg"), simdesk::svg(sim.desk.screen()));

  ProcessResult one = served.run("simdesk", {"shot", "workbuddy", "--svg", dir / "wb.svg"});
  ASSERT_EQ(one.status, 0) << one.err;
  std::string picture = readFile(dir / "wb.svg");
  EXPECT_EQ(picture, simdesk::svg(sim.desk.screen(*sim.desk.pidOf("workbuddy"))));
  EXPECT_FALSE(testsupport::svgTags(testsupport::readSvg(picture), "rect").empty());

  EXPECT_EQ(served.run("simdesk", {"shot", "nobody", "--svg", dir / "x.svg"}).status, 1);
  ProcessResult noFile = served.run("simdesk", {"shot"});
  EXPECT_EQ(noFile.status, 2);
  EXPECT_NE(noFile.err.find("shot needs --svg FILE"), std::string::npos) << noFile.err;
  EXPECT_EQ(served.run("simdesk", {"dump", "--svg", dir / "y.svg"}).status, 2);
}

}  // namespace
