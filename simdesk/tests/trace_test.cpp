// The trace of a run: every log entry in order, and before each act the picture of the screen
// as the tool found it, with the acted element or point marked.
#include "simdesk/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/scene.h"
#include "tests/support/svg.h"

namespace {

using namespace simdesk;
using nlohmann::json;
using platform::Value;
using testsupport::readSvg;
using testsupport::SimDesk;
using testsupport::svgTags;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<json> readTrace(const std::filesystem::path& dir) {
  std::vector<json> out;
  std::ifstream in(dir / "trace.jsonl");
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

// A WorkBuddy page whose new-task button shows a form; a look-alike button in another window.
Scene taskForm() {
  Scene s;
  s.add(
      app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
          .win(window("WorkBuddy", "main")
                   .frame(0, 0, 800, 600)
                   .kids({
                       node("AXButton", "newTask")
                           .title("新建任务")
                           .frame(20, 40, 120, 30)
                           .on(Trigger::Press, {show("form"), focus("taskName")}),
                       node("AXGroup", "form")
                           .frame(200, 40, 400, 200)
                           .hide()
                           .kids({node("AXTextField", "taskName")
                                      .placeholder("任务名称")
                                      .frame(210, 60, 300, 24),
                                  node("AXButton", "save").title("保存").frame(210, 100, 80, 24)}),
                   }))
          .win(
              window("Archive", "archive")
                  .frame(300, 300, 300, 200)
                  .kids({node("AXButton", "oldTask").title("新建任务").frame(320, 340, 120, 30)})));
  return s;
}

TEST(Trace, EveryEntryInOrderAndAPictureBeforeEachAct) {
  SimDesk sim(taskForm());
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::TempDir dir;
  ASSERT_EQ(traceInto(sim.desk, dir / "run"), std::nullopt);
  auto& p = sim.tool("group-binder");
  platform::Element app = sim.element("group-binder", "main");
  (void)platform::copyAttribute(app, "AXTitle");
  ASSERT_EQ(p.performAction(sim.element("group-binder", "newTask"), "AXPress"), 0);
  platform::Element field = sim.element("group-binder", "taskName");
  (void)platform::copyAttribute(field, "AXValue");
  ASSERT_EQ(p.setAttribute(field, "AXValue", Value("周报")), 0);
  p.postMouse({platform::MouseType::LeftDown, {250, 112}});
  p.postMouse({platform::MouseType::LeftUp, {250, 112}});
  p.postKey({123, true, 0, ""}, std::nullopt);  // an arrow key: nothing on screen changes
  p.postKey({123, false, 0, ""}, std::nullopt);
  ASSERT_TRUE(p.writePasteboard({platform::PasteboardItem{{{"public.utf8-plain-text", "简报"}}}}));
  sim.desk.watch({});
  (void)platform::copyAttribute(app, "AXTitle");  // not traced any more

  auto trace = readTrace(dir / "run");
  const Log copy = sim.desk.log();
  const auto& log = copy.entries();
  ASSERT_EQ(trace.size() + 1, log.size());
  std::vector<std::string> acts;
  for (size_t i = 0; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i]["seq"], i);
    EXPECT_EQ(trace[i]["op"], log[i].op);
    EXPECT_EQ(trace[i]["tool"], log[i].tool);
    EXPECT_EQ(trace[i]["time"], log[i].time);
    if (trace[i].contains("picture")) acts.push_back(trace[i]["op"]);
  }
  const std::vector<std::string> wanted = {"performAction",  "setAttribute", "postMouse",
                                           "postMouse",      "postKey",      "postKey",
                                           "writePasteboard"};
  EXPECT_EQ(acts, wanted);

  std::vector<json> act;
  for (const auto& e : trace)
    if (e.contains("picture")) act.push_back(e);
  auto picture = [&](size_t i) {
    return readSvg(
        readFile(std::filesystem::path(dir / "run") / act[i]["picture"].get<std::string>()));
  };
  auto keys = [](const std::vector<testsupport::SvgTag>& tags, const std::string& key) {
    return svgTags(tags, "rect", "data-key", key).size();
  };
  // Before the press the form is not shown; the press is marked on the button pressed.
  EXPECT_EQ(keys(picture(0), "taskName"), 0u);
  EXPECT_EQ(act[0]["mark"]["frame"], json({20, 40, 120, 30}));
  EXPECT_EQ(svgTags(picture(0), "rect", "class", "mark").size(), 1u);
  // Before the write the field shows its placeholder; after it, its value.
  auto textOf = [&](size_t i) {
    auto t = svgTags(picture(i), "text", "data-key", "taskName");
    return t.size() == 1 ? t[0].text : "";
  };
  EXPECT_EQ(textOf(1), "任务名称");
  EXPECT_EQ(act[1]["value"], "周报");
  EXPECT_EQ(act[1]["mark"]["frame"], json({210, 60, 300, 24}));
  EXPECT_EQ(textOf(2), "周报");
  // A mouse event is marked at its point; a key on the focused element it goes to.
  EXPECT_EQ(act[2]["mark"]["point"], json({250, 112}));
  EXPECT_EQ(act[4]["mark"]["frame"], json({210, 60, 300, 24}));
  // A picture the same as the one before it is written once.
  EXPECT_EQ(act[5]["picture"], act[4]["picture"]);
  EXPECT_NE(act[4]["picture"], act[3]["picture"]);
  EXPECT_EQ(act[6]["items"][0][0][1], "简报");
}

TEST(Trace, AFailedActAndAResetDesktopStayInTheTrace) {
  SimDesk sim(taskForm());
  ASSERT_TRUE(sim.ok()) << sim.error();
  ASSERT_TRUE(sim.desk.fail("newTask", Fault{Fault::Op::Action, "AXPress", -25204}));
  testsupport::TempDir dir;
  ASSERT_EQ(traceInto(sim.desk, dir / "run"), std::nullopt);
  auto& p = sim.tool("group-binder");
  EXPECT_EQ(p.performAction(sim.element("group-binder", "newTask"), "AXPress"), -25204);
  sim.desk.reset();
  ASSERT_EQ(sim.desk.load(taskForm(), dir / "bundles"), std::nullopt);
  EXPECT_EQ(p.performAction(sim.element("group-binder", "newTask"), "AXPress"), 0);

  auto trace = readTrace(dir / "run");
  std::vector<std::pair<std::string, int>> seen;
  for (const auto& e : trace) seen.push_back({e["op"], e["code"]});
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), std::make_pair(std::string("performAction"), -25204));
  EXPECT_EQ(seen.back(), std::make_pair(std::string("performAction"), 0));
  EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(std::string("user.reset"), 0)),
            seen.end());
  EXPECT_TRUE(trace.front().contains("picture"));

  // A folder that cannot be made is refused.
  std::ofstream(dir / "file") << "x";
  EXPECT_NE(traceInto(sim.desk, std::filesystem::path(dir / "file") / "run"), std::nullopt);
}

}  // namespace
