// Whole runs in-process: the start-up sequence, the dispatch, the result and the exit status.
#include "courier/courier.h"

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "courier/request.h"
#include "courier/step.h"
#include "courier/tests/desk_fixture.h"
#include "courier/tests/endless_input.h"
#include "tests/support/case_names.h"

namespace courier {
namespace {

using nlohmann::json;
using simdesk::node;

// Drives the courier's `run` against a simulated desktop, feeding it one JSON request and checking
// the three things a caller sees: the exit status, standard output and standard error. A test
// loads a scene, may replace single entries of `builtActions()` with stubs, and then goes through
// `run_` or `runWith` to one of the two expect helpers. The desktop's log shows which requests the
// run made and how often, while `p().now()` measures how long it waited. The log and the clock
// carry over between runs within a test, so tests that loop either clear the log, take
// differences, or check for zero at the end.
class CourierTest : public DeskTest {
 protected:
  // Builds a complete request. Keys in `more` are merged last, so they add to the defaults or
  // overwrite them, as with a `marker` or a `message`.
  json request(const std::string& provider, const std::string& bundle, const std::string& action,
               const json& more = json::object()) {
    json r = {{"provider", provider}, {"bundle", bundle},   {"root", "/Users/a/corvane"},
              {"project", "corvane"}, {"projectId", "p-1"}, {"action", action}};
    r.update(more);
    return r;
  }
  Outcome runWith(const std::string& input, const Actions& actions) {
    return testsupport::runInProcess(
        [&](auto& in, auto& out, auto& err) { return run(p(), in, out, err, actions); }, input);
  }
  Outcome run_(const json& r, const Actions& actions = builtActions()) {
    return runWith(r.dump(), actions);
  }
  // Counts what the tool itself asked of the desktop. Zero means that the run ended before its
  // first desktop request.
  int64_t toolEntries() {
    return static_cast<int64_t>(testsupport::actionsBy(desk.log(), "agent-courier").size());
  }
  // A successful run leaves standard error empty and writes one line of JSON, which is compared as
  // parsed, so key order and spacing do not matter. A fatal assertion here ends only this helper;
  // the calling test goes on.
  static void expectResult(const Outcome& o, const json& result) {
    EXPECT_EQ(o.status, kDone) << o.err;
    EXPECT_EQ(o.err, "");
    // Must come before the line feed check: for an empty string `size() - 1` wraps round to
    // `npos`, which is also what `find` returns, so that check would pass on no output at all.
    ASSERT_FALSE(o.out.empty());
    EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << "exactly one line feed, at the end";
    EXPECT_EQ(json::parse(o.out), result);
  }
  static void expectFailure(const Outcome& o, const std::string& message, int status = kFailed) {
    EXPECT_EQ(o.status, status);
    EXPECT_EQ(o.err, message);  // byte for byte: no line feed added
    EXPECT_EQ(o.out, "");
  }
  std::string workBuddy() { return bundlePath("WorkBuddy.app"); }
};

TEST_F(CourierTest, InputThatIsNoRequestEndsWithTheDecodersDescription) {
  loadScene("workbuddy-main.json");
  // Four ways to be no request: no input, JSON that is not an object, an object with only one of
  // the fields, and text that is not JSON. The wording of the error is left open; it only has to
  // be there.
  for (const char* input : {"", "[]", "{\"provider\":\"workbuddy\"}", "nonsense"}) {
    SCOPED_TRACE(input);
    Outcome o = runWith(input, builtActions());
    EXPECT_EQ(o.status, kFailed);
    EXPECT_FALSE(o.err.empty());
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(toolEntries(), 0);
}

// An input that does not end is read only up to the longest request, then refused: the run ends,
// and with the refusal of a request too long.
TEST_F(CourierTest, EndlessInputIsReadOnlyUpToTheLongestRequest) {
  loadScene("workbuddy-main.json");
  // It ends at last all the same, so that a reader that does not stop still returns here.
  Endless brackets('[', 2 * kMostRequestBytes);
  std::istream in(&brackets);
  std::ostringstream out, err;
  EXPECT_EQ(run(p(), in, out, err), kFailed);
  EXPECT_NE(err.str().find("longer than 16 MiB"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
  // Allows 131072 bytes (2 << 16) beyond the limit, so the reader may overshoot a little. A reader
  // that drained the stream would have taken twice the limit and fail here, even if it then
  // refused the request with the right message.
  EXPECT_LE(brackets.taken, kMostRequestBytes + (2u << 16));
  EXPECT_EQ(toolEntries(), 0);
}

TEST_F(CourierTest, UnsupportedProviderFailsBeforeAnyDesktopCall) {
  loadScene("workbuddy-main.json");
  // Provider names are matched exactly: "WorkBuddy" is refused where "workbuddy" is accepted, and
  // "qwen" is refused although "qianwen" is a provider.
  for (const char* provider : {"TRAE", "WorkBuddy", "qwen", ""}) {
    SCOPED_TRACE(provider);
    expectFailure(run_(request(provider, workBuddy(), "verify")), "不支持此客户端。");
  }
  EXPECT_EQ(toolEntries(), 0);
}

// Three different causes share one message: a bundle path that does not exist, a bundle directory
// with nothing in its `Contents`, and a tool without accessibility permission. None of them gets
// as far as activating a client.
TEST_F(CourierTest, PermissionAndBundleFailures) {
  loadScene("workbuddy-main.json");
  std::filesystem::create_directories(bundlePath("Empty.app/Contents"));
  const std::string message = "请打开客户端并在系统设置中允许Corvane使用辅助功能。";
  expectFailure(run_(request("workbuddy", bundlePath("Missing.app"), "verify")), message);
  expectFailure(run_(request("workbuddy", bundlePath("Empty.app"), "verify")), message);
  // Comes last because the permission stays withdrawn for the rest of the test; set earlier, it
  // would hide whether the bundle cases fail by themselves.
  desk.setTrusted("agent-courier", false);
  expectFailure(run_(request("workbuddy", workBuddy(), "verify")), message);
  EXPECT_EQ(desk.log().count("activate"), 0);
}

// One provider and action, and whether that pair may start a TRAE that is installed but not
// running.
struct LaunchCase {
  const char* provider;
  const char* action;
  bool starts;
};
void PrintTo(const LaunchCase& c, std::ostream* os) {
  *os << c.provider << " " << c.action;
}

class LaunchRule : public CourierTest, public ::testing::WithParamInterface<LaunchCase> {};

// The allowed pairs must start the client once and then succeed. The others must start nothing and
// still wait out the search for a running client, about 8 seconds on the desktop's clock, before
// they fail.
TEST_P(LaunchRule, StartsTraeOnlyForTheProjectActions) {
  const LaunchCase& c = GetParam();
  loadScene("trae-installed.json");
  // The bundle exactly as the host wrote it, not as it is resolved.
  const std::string bundle = bundleRoot + "/./TRAE.app";
  Actions actions = builtActions();
  // Both project actions are stubbed to do nothing, so the result depends on the start-up alone
  // and comes out as an empty object.
  actions.prepareTraeProject = [](Client&) {};
  actions.openTraeProject = [](Client&) {};
  const double start = p().now();
  Outcome o = run_(request(c.provider, bundle, c.action), actions);
  auto log = desk.log();
  if (c.starts) {
    expectResult(o, json::object());
    ASSERT_EQ(log.count("openWithArguments"), 1);
    for (const auto& e : log.entries()) {
      if (e.op == "openWithArguments") {
        // The log joins the arguments with commas. The bundle must appear with its "/./" intact,
        // which a resolved path would have lost; what follows `--args` is what the started client
        // receives, as checked below.
        EXPECT_EQ(e.name, "-g,-a," + bundle + ",--args,--mode,agent");
      }
    }
    EXPECT_EQ(desk.launchArguments(pid("trae")), (std::vector<std::string>{"--mode", "agent"}));
  } else {
    expectFailure(o, "没有找到正在运行的客户端。");
    EXPECT_EQ(log.count("openWithArguments"), 0);
    EXPECT_GE(p().now() - start, 8);
    EXPECT_LT(p().now() - start, 8.3);
  }
}

// The last case sends a project action with TRAE's bundle but another provider, so the action and
// the bundle together are not enough. `finishProject` shows that not every TRAE action with
// "Project" in its name starts the client.
INSTANTIATE_TEST_SUITE_P(Cases, LaunchRule,
                         ::testing::Values(LaunchCase{"trae", "prepareProject", true},
                                           LaunchCase{"trae", "openProject", true},
                                           LaunchCase{"trae", "list", false},
                                           LaunchCase{"trae", "finishProject", false},
                                           LaunchCase{"workbuddy", "openProject", false}),
                         [](const auto& info) {
                           return testsupport::caseName(std::string(info.param.provider) + " " +
                                                        info.param.action);
                         });

class SlowStart : public CourierTest, public ::testing::WithParamInterface<double> {};

// A start delay of 4 seconds falls within the wait and the action runs once; a delay of 9 seconds
// outlasts it, so the run fails at about 8 seconds and the action is never reached. In both cases
// the client is launched once, not again while it is awaited.
TEST_P(SlowStart, StartedTraeIsAwaitedForEightSeconds) {
  const double launchDelay = GetParam();
  const bool found = launchDelay < 8;
  loadScene("trae-installed.json", [&](simdesk::Scene& s) { s.apps[0].launchDelay = launchDelay; });
  Actions actions = builtActions();
  int prepared = 0;
  actions.prepareTraeProject = [&](Client&) { ++prepared; };
  const double start = p().now();
  Outcome o = run_(request("trae", bundlePath("TRAE.app"), "prepareProject"), actions);
  EXPECT_EQ(desk.log().count("openWithArguments"), 1);
  if (found) {
    expectResult(o, json::object());
    EXPECT_EQ(prepared, 1);
  } else {
    expectFailure(o, "没有找到正在运行的客户端。");
    EXPECT_EQ(prepared, 0);
    EXPECT_GE(p().now() - start, 8);
    EXPECT_LT(p().now() - start, 8.3);
  }
}

INSTANTIATE_TEST_SUITE_P(LaunchDelays, SlowStart, ::testing::Values(4.0, 9.0),
                         [](const auto& info) {
                           return info.param < 8 ? "StartsWithinTheWait" : "StartsAfterTheWait";
                         });

TEST_F(CourierTest, OnlyTraesOwnBundleIsStarted) {
  // A TRAE project action aimed at another client's bundle starts nothing.
  simdesk::Scene s;
  // Installed but not running, so starting it would be the only way to get a client.
  s.add(simdesk::app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app").installedOnly());
  load(s);
  expectFailure(run_(request("trae", workBuddy(), "prepareProject")), "没有找到正在运行的客户端。");
  EXPECT_EQ(desk.log().count("openWithArguments"), 0);
}

TEST_F(CourierTest, RunningTraeIsNotStartedAgain) {
  loadScene("trae-agent.json");
  Actions actions = builtActions();
  actions.prepareTraeProject = [](Client&) {};
  expectResult(run_(request("trae", bundlePath("TRAE.app"), "prepareProject"), actions),
               json::object());
  EXPECT_EQ(desk.log().count("openWithArguments"), 0);
}

// The requested copy has WorkBuddy's bundle identifier but lies under Downloads and is not
// running. The identifier alone must not satisfy the search, so the run fails and activates
// nothing.
TEST_F(CourierTest, AnotherCopyOfTheClientIsNeverTaken) {
  loadScene("workbuddy-main.json");
  simdesk::Scene copy;
  copy.add(
      simdesk::app("copy", "com.tencent.workbuddy.mac", "Downloads/WorkBuddy.app").installedOnly());
  load(copy);
  expectFailure(run_(request("workbuddy", bundlePath("Downloads/WorkBuddy.app"), "verify")),
                "没有找到正在运行的客户端。");
  EXPECT_EQ(desk.log().count("activate"), 0);
  // Some desktop requests were made, so the run got past the checks that refuse a request outright
  // and failed while looking for the client.
  EXPECT_EQ(toolEntries() > 0, true);
}

TEST_F(CourierTest, WaitsForTheClientToComeToTheFront) {
  loadScene("workbuddy-main.json", [](simdesk::Scene& s) {
    // The client comes forward 1.5 seconds after it is asked to, well inside the wait of about 5
    // seconds that `ClientThatStaysBehind` measures. A run that checked the front only once would
    // fail here.
    s.apps[0].activationDelay = 1.5;
    s.add(simdesk::app("other", "com.example.other", "Other.app"));
    s.front = "other";
  });
  Actions actions = builtActions();
  expectResult(
      run_(request("workbuddy", workBuddy(), "verify", {{"marker", "brief-2f1c"}}), actions),
      {{"match", true}});
  EXPECT_EQ(desk.frontmost(), pid("workbuddy"));
  // Activated once, ignoring the other applications.
  EXPECT_EQ(desk.log().count("activate"), 1);
  EXPECT_EQ(desk.log().count("activate", "workbuddy", "2"), 1);
}

TEST_F(CourierTest, ClientThatStaysBehind) {
  loadScene("workbuddy-main.json", [](simdesk::Scene& s) {
    s.apps[0].refusesActivation = true;
    s.add(simdesk::app("other", "com.example.other", "Other.app"));
    s.front = "other";
  });
  const double start = p().now();
  expectFailure(run_(request("workbuddy", workBuddy(), "verify")),
                "客户端未在前台，请打开客户端后重试。");
  EXPECT_GE(p().now() - start, 5);
  EXPECT_LT(p().now() - start, 5.3);
}

TEST_F(CourierTest, ClientWithoutAPage) {
  loadScene("workbuddy-main.json");
  // Removes only the web area from the loaded scene, so the run gets past finding the client and
  // bringing it forward, and ends with the message about the page rather than an earlier one.
  desk.remove("wb-web");
  expectFailure(run_(request("workbuddy", workBuddy(), "verify")),
                "客户端窗口未显示可操作的项目页面。");
}

TEST_F(CourierTest, TraeSwitchesToItsAgentWindowBeforeTheAction) {
  loadScene("trae-ide.json");
  Actions actions = builtActions();
  bool sawAgentPage = false;
  // The comparison is made inside the action, so it proves that the switch to the Agent window was
  // finished before the action began, not merely by the end of the run.
  actions.openTraeProject = [&](Client& c) { sawAgentPage = web(c) == el("trae-agent-web"); };
  expectResult(run_(request("trae", bundlePath("TRAE.app"), "openProject"), actions),
               json::object());
  EXPECT_TRUE(sawAgentPage);
  EXPECT_EQ(desk.log().presses("trae-switch"), 1);
}

TEST_F(CourierTest, TraeIsAttachedAgainByTheSwitchAndEveryLook) {
  loadScene("trae-ide.json");
  Actions actions = builtActions();
  bool sawAgentPage = false;
  int64_t switchesOn = 0, timeouts = 0, withinOneLook = 0;
  // Returns two running totals, first the accessibility switches and then the messaging time-outs.
  // Attaching to the client sets both, so the differences between two calls tell how often it was
  // attached in between.
  auto count = [&] {
    return std::pair{desk.log().count("setAttribute", {}, "AXManualAccessibility"),
                     desk.log().count("setMessagingTimeout")};
  };
  actions.openTraeProject = [&](Client& c) {
    // Fetched before the first count, so that any attaching the start-up's look still needs is not
    // charged to the two new looks.
    web(c);  // the start-up's web area, kept in the start-up's look
    auto [switchesBefore, timeoutsBefore] = count();
    c.newLook();
    sawAgentPage = web(c) == el("trae-agent-web");
    c.newLook();
    sawAgentPage = sawAgentPage && web(c) == el("trae-agent-web");
    auto [switchesAfter, timeoutsAfter] = count();
    switchesOn = switchesAfter - switchesBefore;
    timeouts = timeoutsAfter - timeoutsBefore;
    // The same look finds the same area without attaching again.
    web(c);
    // Adds the growth of both totals since the second look; zero means that the repeated `web(c)`
    // was answered from what that look had kept.
    withinOneLook = count().first - switchesAfter + count().second - timeoutsAfter;
  };
  expectResult(run_(request("trae", bundlePath("TRAE.app"), "openProject"), actions),
               json::object());
  EXPECT_TRUE(sawAgentPage);
  // Each look attaches afresh, and the switch to the Agent window switched accessibility on
  // before them.
  EXPECT_EQ(switchesOn, 2);
  EXPECT_EQ(timeouts, 2);
  EXPECT_EQ(withinOneLook, 0);
  // Counts the whole run: the two looks above account for 2, so at least one more switch must have
  // come from the start-up.
  EXPECT_GE(desk.log().count("setAttribute", {}, "AXManualAccessibility"), 3);
}

// An unknown action is refused only after the client was found and activated, hence one activation
// per run. The project actions count as unknown for WorkBuddy, and "Verify" shows that case
// matters.
TEST_F(CourierTest, UnknownActionsAreReportedAfterStartUp) {
  loadScene("workbuddy-main.json");
  for (const char* action : {"finishProject", "prepareProject", "openProject", "Verify", ""}) {
    SCOPED_TRACE(action);
    // Clears the log for each action; otherwise the activations of the earlier runs would add up
    // and the count of 1 would hold only the first time.
    desk.clearLog();
    expectFailure(run_(request("workbuddy", workBuddy(), action)), "未知的项目会话操作。");
    EXPECT_EQ(desk.log().count("activate"), 1);
  }
}

TEST_F(CourierTest, VerifyFindsTheMarkerInStaticTexts) {
  loadScene("workbuddy-main.json");
  struct Case {
    json marker;
    bool match;
  } cases[] = {
      {"[corvane:brief-2f1c]", true},
      {"brief-2f1c", true},  // a substring
      {"BRIEF-2F1C", false},
      {"Send feedback", false},  // a button's title, not a static text
      {"设置", false},           // only in a window title
      {nullptr, false},
      {"", false},  // every text contains the empty text: it proves nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker.dump());
    Actions actions = builtActions();
    int opened = 0;
    // `verify` must not open a task for WorkBuddy, in contrast to the Qwen test below, where the
    // same stub is expected to be called once.
    actions.openTask = [&](Client&) { ++opened; };
    expectResult(run_(request("workbuddy", workBuddy(), "verify", {{"marker", c.marker}}), actions),
                 {{"match", c.match}});
    EXPECT_EQ(opened, 0);
  }
}

struct LateMarkerCase {
  double shownAfter;
  bool match;
};
void PrintTo(const LateMarkerCase& c, std::ostream* os) {
  *os << c.shownAfter;
}

class LateMarker : public CourierTest, public ::testing::WithParamInterface<LateMarkerCase> {};

// The page element is replaced as a whole, so a search that held on to the old web area would
// never see the marker. Each new attempt has to find the page again.
TEST_P(LateMarker, VerifyLooksAgainUntilThreeSecondsHavePassed) {
  // The client replaces its page after the session was opened; the marker shows only on the
  // new page.
  const LateMarkerCase& c = GetParam();
  loadScene("qwen-main.json");
  Actions actions = builtActions();
  double opened = 0;
  // Stands in for opening the session: it notes the moment and schedules the page change relative
  // to it, so the limits below count from the opening and not from the start of the run.
  actions.openTask = [&](Client&) {
    opened = p().now();
    p().runAfter(c.shownAfter, [&] {
      desk.replace("qw-web", {node("AXWebArea", "qw-web-new")
                                  .frame(40, 40, 1200, 780)
                                  .kids({node("AXStaticText").value("[late:brief-9d0e]")})});
    });
  };
  expectResult(
      run_(request("qianwen", bundlePath("千问.app"), "verify", {{"marker", "brief-9d0e"}}),
           actions),
      {{"match", c.match}});
  if (c.match) {
    EXPECT_GE(p().now() - opened, c.shownAfter);
    // The marker must be noticed within one `kSlice` of appearing, with 0.01 seconds of tolerance.
    // For a marker shown after 1.2 seconds, the run ends between 1.2 and 1.21 seconds plus one
    // slice.
    EXPECT_LT(p().now() - opened, c.shownAfter + kSlice + 0.01);
  } else {
    EXPECT_LT(p().now() - opened, 3 + kSlice + 0.01);
  }
}

// The times lie on both sides of the 3 second limit: 1.2 and 2.8 are still found, while at 3.3 the
// run has already answered false.
INSTANTIATE_TEST_SUITE_P(Times, LateMarker,
                         ::testing::Values(LateMarkerCase{1.2, true}, LateMarkerCase{2.8, true},
                                           LateMarkerCase{3.3, false}),
                         [](const auto& info) {
                           // GoogleTest names may not contain a dot, so the time is given in
                           // tenths: 1.2 becomes "ShownAfter12Tenths".
                           return "ShownAfter" +
                                  std::to_string(static_cast<int>(info.param.shownAfter * 10)) +
                                  "Tenths";
                         });

// A missing marker can never match, yet the run takes the same 3 seconds as an unsuccessful search
// instead of answering at once.
TEST_F(CourierTest, VerifyWithoutMarkerAnswersFalseAfterThreeSeconds) {
  loadScene("workbuddy-main.json");
  desk.clearLog();
  const double start = p().now();
  expectResult(run_(request("workbuddy", workBuddy(), "verify")), {{"match", false}});
  const double took = p().now() - start;
  EXPECT_GE(took, 3);
  EXPECT_LT(took, 3 + kSlice + 0.01);
  // Puts the time taken and the number of desktop requests into the test report. Neither is a
  // check; the log was cleared above, so the requests are those of this run.
  RecordProperty("virtualSeconds", std::to_string(took));
  RecordProperty("requests", static_cast<int>(desk.log().requests()));
}

TEST_F(CourierTest, VerifyOpensTheSessionFirstForTraeAndQwen) {
  loadScene("qwen-main.json");
  Actions actions = builtActions();
  // The stub fails, and its message becomes the run's failure, so an error while opening the
  // session is not turned into a plain `match: false`.
  actions.openTask = [](Client&) { fail("未找到要打开的会话。"); };
  expectFailure(run_(request("qianwen", bundlePath("千问.app"), "verify"), actions),
                "未找到要打开的会话。");
  int opened = 0;
  actions.openTask = [&](Client&) { ++opened; };
  expectResult(
      run_(request("qianwen", bundlePath("千问.app"), "verify", {{"marker", "有什么可以帮你"}}),
           actions),
      {{"match", true}});
  EXPECT_EQ(opened, 1);
}

// The exit status depends on whether `submitted` was set when the error came, not on which action
// raised it: `send` failing with the flag unset gives `kFailed`, and with the flag set
// `kFailedAfterSend`. Without the distinction a caller could not tell that a failed run may
// already have sent its message.
TEST_F(CourierTest, ExitStatusThreeOnlyOnceSubmitted) {
  loadScene("workbuddy-main.json");
  struct Case {
    const char* name;
    bool prepareFails, sendSets, sendFails;
    int status;
  } cases[] = {
      {"prepare fails", true, false, false, kFailed},
      {"send fails before the send action", false, false, true, kFailed},
      {"send fails after the send action", false, true, true, kFailedAfterSend},
      {"sent", false, true, false, kDone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Actions actions = builtActions();
    actions.prepare = [&](Client&) {
      if (c.prepareFails) fail("新会话输入框未就绪或已有草稿。");
    };
    actions.send = [&](Client& client_) {
      if (c.sendSets) client_.submitted = true;
      if (c.sendFails) fail("消息未能发送。");
    };
    Outcome o = run_(request("workbuddy", workBuddy(), "create", {{"message", "hi"}}), actions);
    if (c.status == kDone) {
      expectResult(o, {{"submitted", true}});
    } else {
      expectFailure(o, c.prepareFails ? "新会话输入框未就绪或已有草稿。" : "消息未能发送。",
                    c.status);
    }
  }
}

TEST_F(CourierTest, AnyErrorOfAnOperationKeepsTheExitStatusOfItsMoment) {
  loadScene("workbuddy-main.json");
  for (bool sent : {false, true}) {
    SCOPED_TRACE(sent);
    Actions actions = builtActions();
    actions.prepare = [](Client&) {};
    actions.send = [&](Client& client_) {
      client_.submitted = sent;
      // A standard exception rather than one raised by `fail`: its text must reach standard error
      // unchanged, and the status must follow `submitted` in the same way.
      throw std::out_of_range("no such row");
    };
    Outcome o = run_(request("workbuddy", workBuddy(), "create", {{"message", "hi"}}), actions);
    expectFailure(o, "no such row", sent ? kFailedAfterSend : kFailed);
  }
}

// An identifier that occurs twice is dropped altogether, not reduced to its first row: A, B, A
// leaves only B. The remaining rows keep their order, an empty identifier counts like any other
// when it is unique, and no rows give an empty array.
TEST_F(CourierTest, ListKeepsRowsWhoseIdentifierIsUnique) {
  loadScene("workbuddy-main.json");
  struct Case {
    std::vector<std::pair<std::string, std::string>> rows;
    json result;
  } cases[] = {
      {{{"A", "a"}, {"B", "b"}, {"A", "a again"}}, json::array({{{"id", "B"}, {"title", "b"}}})},
      {{}, json::array()},
      {{{"A", "同步"}, {"", ""}},
       json::array({{{"id", "A"}, {"title", "同步"}}, {{"id", ""}, {"title", ""}}})},
  };
  for (const auto& c : cases) {
    Actions actions = builtActions();
    Element scope = el("wb-groups");
    actions.namedScope = [&](Client&) { return scope; };
    // Despite its name, this action also supplies the rows for WorkBuddy. It must be given the
    // very scope that `namedScope` returned.
    actions.traeTasks = [&](Client&, const Element& given) {
      EXPECT_EQ(given, scope);
      std::vector<TaskRow> rows;
      for (const auto& [id, title] : c.rows) rows.push_back({id, title, scope});
      return rows;
    };
    expectResult(run_(request("workbuddy", workBuddy(), "list"), actions), {{"rows", c.result}});
  }
}

TEST_F(CourierTest, ResultThatCannotBeWrittenIsAFailure) {
  loadScene("workbuddy-main.json");
  Actions actions = builtActions();
  Element scope = el("wb-groups");
  actions.namedScope = [&](Client&) { return scope; };
  actions.traeTasks = [&](Client&, const Element&) {
    // The byte 0xff never occurs in UTF-8, and the JSON library throws when asked to write such a
    // string. The failure therefore comes after the action has succeeded, while the result is
    // being written, and must still leave standard output empty.
    return std::vector<TaskRow>{{"A", "\xff not UTF-8", scope}};
  };
  Outcome o = run_(request("workbuddy", workBuddy(), "list"), actions);
  EXPECT_EQ(o.status, kFailed);
  EXPECT_FALSE(o.err.empty());
  EXPECT_EQ(o.out, "");
}

}  // namespace
}  // namespace courier
