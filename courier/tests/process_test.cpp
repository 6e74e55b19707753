// The real agent-courier binary against a desktop served on a socket: what the host sees.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

using nlohmann::json;

// A complete request as JSON. Tests add or null further keys on the result, or dump it as it is
// for the tool's standard input.
json request(const std::string& provider, const std::string& bundle, const std::string& action) {
  return {{"provider", provider}, {"bundle", bundle},   {"root", "/Users/a/corvane"},
          {"project", "corvane"}, {"projectId", "p-1"}, {"action", action}};
}

// Counts the log entries made by the courier alone, so 0 means that it did not touch the desktop.
int64_t courierEntries(const simdesk::Desktop& desk) {
  return static_cast<int64_t>(testsupport::actionsBy(desk.log(), "agent-courier").size());
}

// A client bundle on disk that is not running.
std::string installedOnly(testsupport::SimDesk& sim, const std::string& name,
                          const std::string& identifier) {
  // The bundle exists on disk with an Info.plist that holds just its identifier, but the scene has
  // no running application for it. That separates "installed" from "running".
  const std::string bundle = sim.bundle(name);
  std::filesystem::create_directories(bundle + "/Contents");
  std::ofstream(bundle + "/Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>CFBundleIdentifier</key><string>" << identifier << "</string></dict></plist>\n";
  return bundle;
}

// Empty input, an array, a number and an object cut off before its closing brace: valid JSON that
// is not an object is refused just like text that does not parse.
TEST(CourierProcessTest, InputThatIsNoRequestGivesStatusTwoAndNothingOnStdout) {
  for (const char* input : {"", "[\"provider\"]", "42", "{\"provider\":\"workbuddy\""}) {
    SCOPED_TRACE(input);
    auto r = testsupport::runProcess(testsupport::binary("agent-courier"), {}, input);
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.out, "");
  }
}

// Provider names are matched with their case: "TRAE" is refused although "trae" is served
// elsewhere in these tests.
TEST(CourierProcessTest, UpperCaseProviderFailsBeforeAnyDesktopCall) {
  testsupport::SimDesk sim("workbuddy-main.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();
  auto r = served.run("agent-courier", {},
                      request("TRAE", sim.bundle("WorkBuddy.app"), "verify").dump());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "不支持此客户端。");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(courierEntries(sim.desk), 0);
}

TEST(CourierProcessTest, VerifyAnswersOneLineAndIgnoresUnknownKeysAndNulls) {
  testsupport::SimDesk sim("workbuddy-main.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();
  json found = request("workbuddy", sim.bundle("WorkBuddy.app"), "verify");
  // The scene shows this marker, so the first run matches; the second request leaves it out and
  // gets false. A search without a match is still a success with status 0.
  found["marker"] = "[corvane:brief-2f1c]";
  found["title"] = nullptr;
  found["external"] = nullptr;
  found["colour"] = {{"nested", true}};
  auto r = served.run("agent-courier", {}, found.dump());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "{\"match\":true}\n");

  // Measured on the simulated desktop's clock, not the machine's, so a slow test host does not
  // change the result.
  const double start = sim.desk.now();
  json absent = request("workbuddy", sim.bundle("WorkBuddy.app"), "verify");
  r = served.run("agent-courier", {}, absent.dump());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"match\":false}\n");
  // The search takes its three seconds of desktop time, and not more than a slice beyond.
  EXPECT_GE(sim.desk.now() - start, 3);
  EXPECT_LT(sim.desk.now() - start, 3.2);
}

TEST(CourierProcessTest, FailuresEndWithTheirMessageAndNoLineFeed) {
  testsupport::SimDesk sim("workbuddy-main.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();
  // The error text is compared whole, so a line feed or a prefix added to it would fail. The
  // second case asks for a bundle path other than the one in the scene, the third for a client
  // that is on disk but not running.
  struct Case {
    json request;
    const char* message;
  } cases[] = {
      {request("workbuddy", sim.bundle("WorkBuddy.app"), "finishProject"), "未知的项目会话操作。"},
      {request("workbuddy", sim.bundle("Elsewhere/WorkBuddy.app"), "verify"),
       "请打开客户端并在系统设置中允许Corvane使用辅助功能。"},
      {request("qianwen", installedOnly(sim, "千问.app", "com.alibaba.tongyi"), "verify"),
       "没有找到正在运行的客户端。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = served.run("agent-courier", {}, c.request.dump());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
}

TEST(CourierProcessTest, StartsTraeInTheBackgroundInAgentMode) {
  testsupport::SimDesk sim("trae-installed.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();
  const std::string bundle = sim.bundle("TRAE.app");
  auto r = served.run("agent-courier", {}, request("trae", bundle, "prepareProject").dump());
  // TRAE was started and brought forward before the action, which this scene does not serve.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // The action's own failure text is left open. These three are ruled out because they would mean
  // that the run stopped earlier: at starting the client, at bringing it forward or at finding its
  // window.
  EXPECT_NE(r.err, "没有找到正在运行的客户端。");
  EXPECT_NE(r.err, "客户端未在前台，请打开客户端后重试。");
  EXPECT_NE(r.err, "客户端窗口未显示可操作的项目页面。");
  const simdesk::Log log = sim.desk.log();
  ASSERT_EQ(log.count("openWithArguments"), 1);
  for (const auto& e : log.entries()) {
    if (e.op == "openWithArguments") {
      // The log joins the arguments with commas. `-g` makes macOS open the application without
      // bringing it forward, and what follows `--args` goes to the application itself, which is
      // why just "--mode" and "agent" arrive there.
      EXPECT_EQ(e.name, "-g,-a," + bundle + ",--args,--mode,agent");
    }
  }
  EXPECT_EQ(sim.desk.launchArguments(sim.pid("trae")),
            (std::vector<std::string>{"--mode", "agent"}));
  // Opened in the background, yet in front at the end: the courier activates the client in a step
  // of its own.
  EXPECT_EQ(sim.desk.frontmost(), sim.pid("trae"));
}

json create(testsupport::SimDesk& sim) {
  return {{"provider", "workbuddy"},
          {"bundle", sim.bundle("WorkBuddy.app")},
          {"root", "/Users/mei/Projects/corvane"},
          {"project", "corvane"},
          {"projectId", "ws-1:p-corvane"},
          {"action", "create"},
          {"message", "先读 README，再跑测试。"}};
}

// The processes this test process started and has not reaped: the tool it runs.
std::vector<pid_t> ownChildren() {
  std::vector<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // pid (comm) state ppid ...: the name may hold blanks and parentheses, the last ")" ends it.
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parentPid = 0;
    rest >> state >> parentPid;
    if (parentPid == ::getpid()) out.push_back(std::stoi(entry.path().filename().string()));
  }
  return out;
}

// The host stops the tool (SIGTERM), its terminal closes (SIGHUP) or the user presses
// Control-C (SIGINT) while the pasteboard holds the brief: the user's items are put back, and
// the tool ends by that signal, with nothing on standard output.
class StoppedWhileLent : public ::testing::TestWithParam<int> {};

TEST_P(StoppedWhileLent, GivesThePasteboardBackAndEndsByTheSignal) {
  const int signal = GetParam();
  struct sigaction now {};
  ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
  if (now.sa_handler == SIG_IGN) GTEST_SKIP() << "the signal is ignored here, and so in the tool";
  // The signal comes as the paste keystroke reaches the editor, which then shows nothing.
  testsupport::SimDesk sim("workbuddy-home.json", [signal](simdesk::Scene& s) {
    testsupport::findNode(s, "wb-editor")
        ->onKey(9, platform::kFlagCommand, {simdesk::call([signal](simdesk::Context&) {
                  for (pid_t child : ownChildren()) ::kill(child, signal);
                })});
  });
  ASSERT_TRUE(sim.ok()) << sim.error();
  const auto saved = sim.desk.pasteboard();
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();
  auto r = served.run("agent-courier", {}, create(sim).dump());
  EXPECT_EQ(r.status, 128 + signal) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(sim.desk.pasteboard(), saved);
  EXPECT_FALSE(sim.desk.shown("wb-sent"));
  // Given back once: the brief written, then the user's items.
  EXPECT_EQ(sim.desk.log().pasteboardWrites().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedWhileLent, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM  ? "Term"
                                              : info.param == SIGHUP ? "Hangup"
                                                                     : "Interrupt");
                         });

// A result that cannot reach the host (standard output closed, full, or a pipe nobody reads) is
// no success: the tool says so, with status 3 once the message was sent, else 2; never status 0
// and never SIGPIPE.
TEST(CourierProcessTest, AResultThatCannotBeWrittenIsAFailure) {
  using testsupport::Output;
  for (Output output : {Output::Closed, Output::Full, Output::BrokenPipe}) {
    SCOPED_TRACE(static_cast<int>(output));
    testsupport::SimDesk home("workbuddy-home.json");
    ASSERT_TRUE(home.ok()) << home.error();
    testsupport::ServedDesktop servedHome(home.desk);
    auto sent = servedHome.run("agent-courier", {}, create(home).dump(), {}, output);
    EXPECT_EQ(sent.status, 3);
    EXPECT_EQ(sent.err, "无法写出运行结果。");
    EXPECT_TRUE(home.desk.shown("wb-sent"));

    testsupport::SimDesk projects("workbuddy-projects.json");
    ASSERT_TRUE(projects.ok()) << projects.error();
    testsupport::ServedDesktop servedProjects(projects.desk);
    json list = request("workbuddy", projects.bundle("WorkBuddy.app"), "list");
    list["root"] = "/Users/demo/Projects/corvane";
    auto listed = servedProjects.run("agent-courier", {}, list.dump(), {}, output);
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(listed.err, "无法写出运行结果。");
  }
}

TEST(CourierProcessTest, WithoutADesktopTheToolHasNoPermission) {
  auto r =
      testsupport::runProcess(testsupport::binary("agent-courier"), {},
                              request("workbuddy", "/Applications/WorkBuddy.app", "verify").dump(),
                              testsupport::noDesktop());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "请打开客户端并在系统设置中允许Corvane使用辅助功能。");
  EXPECT_EQ(r.out, "");
}

}  // namespace
