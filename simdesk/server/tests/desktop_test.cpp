// The simulated desktop served on a socket: tools in this process and in child processes, and
// the `simdesk` command-line front.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/sim/remote.h"
#include "simdesk/server/commands.h"
#include "simdesk/server/usage.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

using namespace platform;
using platform::sim::Connection;
using platform::sim::Op;
using platform::sim::RemotePlatform;
using platform::sim::Writer;
using testsupport::ProcessResult;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A program in another process reads the served tree over the socket.
TEST(ServedDesktop, ToolProcessReadsTheTree) {
  testsupport::SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  ProcessResult r = testsupport::runTool(sim.desk, testsupport::binary("simdesk_walk"), {});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "AXApplication \"Editor\"\n"
            "  AXWindow \"Project - Editor\"\n"
            "    AXWebArea\n"
            "      AXButton \"Send\"\n"
            "      AXTextArea\n");
  auto log = sim.desk.log();
  EXPECT_TRUE(log.wasRead("send"));
  EXPECT_EQ(log.count("setAttribute", "", "AXManualAccessibility"), 1);
  for (const auto& e : log.entries()) EXPECT_EQ(e.tool, "tree-walker") << e.op;
}

// The tool named in the hello is the one whose trust counts; without a desktop nobody is trusted.
TEST(ServedDesktop, TrustFollowsTheToolName) {
  testsupport::SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  sim.desk.setTrusted("tree-walker", false);
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();

  ProcessResult refused = served.run(testsupport::binary("simdesk_walk"), {});
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err, "not trusted\n");

  RemotePlatform other(served.socket(), "agent-courier");
  EXPECT_TRUE(other.isProcessTrusted());

  ProcessResult absent = testsupport::runProcess(testsupport::binary("simdesk_walk"), {}, "",
                                                 testsupport::noDesktop());
  EXPECT_EQ(absent.status, 3);
}

// Handles of a process that quit answer "invalid element", over the socket as in process.
TEST(ServedDesktop, ElementsOfAQuitProcessAreInvalid) {
  testsupport::SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  RemotePlatform remote(served.socket(), "agent-courier");
  Pid pid = sim.pid("editor");
  Element app = remote.applicationElement(pid);
  ASSERT_EQ(setAttribute(app, "AXManualAccessibility", true), kAXErrorSuccess);
  auto send = sim.desk.find("send");
  ASSERT_TRUE(send);
  Element button{&remote, pid, *send};
  ASSERT_EQ(copyAttribute(button, "AXTitle").value, Value("Send"));

  ASSERT_TRUE(sim.desk.quit(pid));
  EXPECT_EQ(copyAttribute(button, "AXTitle").error, kAXErrorInvalidUIElement);
  EXPECT_EQ(performAction(button, "AXPress"), kAXErrorInvalidUIElement);
  EXPECT_EQ(copyAttributes(button, {"AXRole"}).error, kAXErrorInvalidUIElement);
}

// A request larger than the desktop takes fails alone: it is not sent, and the desktop still
// answers the next one (the user's pasteboard can still be put back).
TEST(ServedDesktop, RequestOverTheFrameLimitFailsAlone) {
  testsupport::SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  RemotePlatform remote(served.socket(), "agent-courier");
  const auto before = sim.desk.pasteboard();
  const std::string huge(platform::sim::kMaxFrame + 1, 'a');
  EXPECT_FALSE(remote.writePasteboard({{{{platform::kPlainTextType, huge}}}}));
  EXPECT_EQ(sim.desk.pasteboard(), before);
  EXPECT_TRUE(remote.isProcessTrusted());
  const std::vector<platform::PasteboardItem> small = {{{{platform::kPlainTextType, "x"}}}};
  EXPECT_GE(remote.clearPasteboard(), 0);
  EXPECT_TRUE(remote.writePasteboard(small));
  EXPECT_EQ(sim.desk.pasteboard(), small);
}

// Waits of a tool move the virtual clock; delayed reactions fire on the way.
TEST(ServedDesktop, ToolWaitsMoveTheVirtualClock) {
  testsupport::SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  RemotePlatform remote(served.socket(), "agent-courier");
  Pid pid = sim.pid("editor");
  setAttribute(remote.applicationElement(pid), "AXManualAccessibility", true);
  Element button{&remote, pid, *sim.desk.find("send")};
  double start = remote.now();
  ASSERT_EQ(performAction(button, "AXPress"), kAXErrorSuccess);
  EXPECT_TRUE(sim.desk.shown("toast"));
  remote.wait(8);
  EXPECT_EQ(remote.now(), start + 8);
  EXPECT_EQ(sim.desk.now(), start + 8);
  EXPECT_FALSE(sim.desk.shown("toast"));
}

// The operator's requests act as the user; each has its effect or a clear refusal.
TEST(ServedDesktop, OperatorRequestsActAsTheUser) {
  testsupport::SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  auto c = Connection::open(served.socket(), "simdesk");
  ASSERT_TRUE(c);
  auto ask = [&](Op op, auto fill) -> std::optional<std::string> {
    Writer w(op);
    fill(w);
    std::string why;
    if (!c->call(w, nullptr, &why)) return why;
    return std::nullopt;
  };
  auto text = [](std::string s) { return [s](Writer& w) { w.text(s); }; };

  EXPECT_EQ(ask(Op::Front, text("other")), std::nullopt);
  EXPECT_EQ(sim.desk.frontmost(), sim.pid("other"));
  EXPECT_EQ(ask(Op::Copy, text("copied")), std::nullopt);
  EXPECT_EQ(sim.desk.changeCount(), 8);
  EXPECT_EQ(ask(Op::Type, text("typed")), std::nullopt);
  EXPECT_EQ(sim.desk.attribute("otherField", "AXValue"), Value("typed"));
  EXPECT_EQ(ask(Op::Pointer, [](Writer& w) { w.point({12, 34}); }), std::nullopt);
  EXPECT_EQ(sim.desk.pointer(), (Point{12, 34}));
  double before = sim.desk.now();
  EXPECT_EQ(ask(Op::Advance, [](Writer& w) { w.f64(2.5); }), std::nullopt);
  EXPECT_EQ(sim.desk.now(), before + 2.5);
  EXPECT_EQ(ask(Op::Quit, text(std::to_string(sim.pid("other")))), std::nullopt);
  EXPECT_FALSE(sim.desk.running(sim.pid("other")));

  struct Refusal {
    Op op;
    std::function<void(Writer&)> fill;
    const char* error;
  } refusals[] = {
      {Op::Front, text("nobody"), "no running application \"nobody\""},
      {Op::Quit, text("other"), "no running application \"other\""},
      {Op::Dump, text("999"), "no running application \"999\""},
      {Op::Advance, [](Writer& w) { w.f64(-1); }, "advance of -1"},
      {Op::Copy, [](Writer&) {}, "malformed copy request: truncated"},
  };
  for (const auto& r : refusals) {
    auto why = ask(r.op, r.fill);
    ASSERT_TRUE(why) << r.error;
    EXPECT_TRUE(contains(*why, r.error)) << *why;
  }
}

// The `simdesk` program: serve a scene, drive it by hand, stop it.
TEST(SimdeskCommand, ServesAndIsDrivenByHand) {
  testsupport::TempDir dir;
  std::string socket = dir / "desk.sock";
  testsupport::ChildProcess server(testsupport::binary("simdesk"),
                                   {"serve", testsupport::scenePath("sim-basic.json"), "--socket",
                                    socket, "--bundles", dir / "bundles"});
  ASSERT_TRUE(server.started());
  std::string banner = server.readLine();
  ASSERT_TRUE(contains(banner, "simdesk: serving")) << banner;
  EXPECT_TRUE(contains(banner, "virtual clock"));
  EXPECT_TRUE(std::filesystem::exists(dir / "bundles/Editor.app/Contents/Info.plist"));

  testsupport::Environment env = {{"SIMDESK_SOCKET", socket}};
  auto simdesk = [&](std::vector<std::string> args) {
    return testsupport::runProcess("simdesk", args, "", env);
  };
  ProcessResult dump = simdesk({"dump", "other"});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_TRUE(contains(dump.out, "\"Other\"")) << dump.out;
  EXPECT_FALSE(contains(dump.out, "Editor"));
  EXPECT_EQ(simdesk({"front", "other"}).status, 0);
  EXPECT_EQ(simdesk({"copy", "hello there"}).status, 0);
  ProcessResult pasteboard = simdesk({"pasteboard"});
  EXPECT_EQ(pasteboard.out, "change count 8\nitem 1: public.utf8-plain-text=\"hello there\"\n");
  ProcessResult advance = simdesk({"advance", "1.5"});
  EXPECT_EQ(advance.out, "1.5\n");
  ProcessResult log = simdesk({"log"});
  EXPECT_TRUE(contains(log.out, "user.activate")) << log.out;
  EXPECT_TRUE(contains(log.out, "user.copy")) << log.out;
  ProcessResult unknown = simdesk({"quit", "nobody"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "simdesk: quit: no running application \"nobody\"\n");

  // The socket named before the command, as the usage writes it, for every command.
  const testsupport::Environment none = {{"SIMDESK_SOCKET", ""}};
  ProcessResult named =
      testsupport::runProcess("simdesk", {"--socket", socket, "dump", "other"}, "", none);
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(contains(named.out, "app other com.example.other [front]\n")) << named.out;
  ProcessResult recorded = testsupport::runProcess(
      "simdesk", {"--socket", socket, "record", "--app", "com.example.other"}, "", none);
  EXPECT_EQ(recorded.status, 0) << recorded.err;
  EXPECT_TRUE(contains(recorded.out, "\"Other\"")) << recorded.out;

  ProcessResult stop = simdesk({"stop"});
  EXPECT_EQ(stop.status, 0) << stop.err;
  ProcessResult served = server.stop(false);
  EXPECT_EQ(served.status, 0) << served.err;
  EXPECT_TRUE(contains(served.out, "simdesk: stopped (stop request)")) << served.out;
  EXPECT_FALSE(std::filesystem::exists(socket));

  ProcessResult gone = simdesk({"dump"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_TRUE(contains(gone.err, "no desktop at " + socket)) << gone.err;
}

// A served desktop ends with the process that started it: a caller that dies (a failed test, a
// stopped script) leaves no server behind holding its pipes open.
TEST(SimdeskCommand, ServingEndsWithTheProcessThatStartedIt) {
  testsupport::TempDir dir;
  std::string socket = dir / "desk.sock";
  // The starter ends as soon as the server listens; the server holds the starter's stdout.
  testsupport::ChildProcess starter(
      "/bin/sh", {"-c",
                  "\"$0\" serve \"$1\" --socket \"$2\" --bundles \"$3\" &\n"
                  "while [ ! -S \"$2\" ]; do sleep 0.05; done",
                  testsupport::binary("simdesk"), testsupport::scenePath("sim-basic.json"), socket,
                  dir / "bundles"});
  ASSERT_TRUE(starter.started());
  ProcessResult r = starter.stop(false);  // waits until every holder of its output has closed it
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "simdesk: stopped (the process that started it ended)"))
      << r.out << r.err;
}

// Every action a test takes on the desktop in-process is also a command of the served one.
TEST(SimdeskCommand, EveryUserActionIsACommand) {
  testsupport::TempDir dir;
  std::string socket = dir / "desk.sock";
  testsupport::ChildProcess server(testsupport::binary("simdesk"),
                                   {"serve", testsupport::scenePath("sim-basic.json"), "--socket",
                                    socket, "--bundles", dir / "bundles"});
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(contains(server.readLine(), "simdesk: serving"));
  testsupport::Environment env = {{"SIMDESK_SOCKET", socket}};
  auto simdesk = [&](std::vector<std::string> args) {
    ProcessResult r = testsupport::runProcess("simdesk", args, "", env);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r.out;
  };
  RemotePlatform tool(socket, "tester");
  auto read = [&](platform::Pid pid, const char* attr) {
    return copyAttribute(tool.applicationElement(pid), attr).error;
  };

  std::string restarted = simdesk({"restart", "other"});
  EXPECT_NE(restarted, "502\n");
  EXPECT_EQ(read(502, "AXRole"), kAXErrorInvalidUIElement);
  EXPECT_EQ(read(std::stoi(restarted), "AXRole"), kAXErrorSuccess);
  EXPECT_EQ(simdesk({"start", "spare"}).empty(), false);
  EXPECT_EQ(tool.runningApplications("com.example.editor").size(), 2u);

  simdesk({"show", "popover"});
  simdesk({"set", "composer", "AXValue", "\"typed by hand\""});
  simdesk({"close", "otherWin"});
  std::string dump = simdesk({"dump"});
  EXPECT_TRUE(contains(dump, "#popover")) << dump;
  EXPECT_TRUE(contains(dump, "typed by hand")) << dump;
  EXPECT_FALSE(contains(dump, "otherWin")) << dump;
  simdesk({"hide", "popover"});
  EXPECT_FALSE(contains(simdesk({"dump"}), "#popover"));

  simdesk({"untrust", "tester"});
  EXPECT_FALSE(tool.isProcessTrusted());
  simdesk({"trust", "tester"});
  EXPECT_TRUE(tool.isProcessTrusted());
  simdesk({"unresponsive", "editor", "on"});
  EXPECT_EQ(read(501, "AXRole"), kAXErrorCannotComplete);
  simdesk({"unresponsive", "editor", "off"});
  simdesk({"fail", "editor", "read", "AXTitle", "-25200"});
  EXPECT_EQ(read(501, "AXTitle"), kAXErrorFailure);
  simdesk({"clear-faults", "editor"});
  EXPECT_EQ(read(501, "AXTitle"), kAXErrorSuccess);
  simdesk({"refuse-writes", "on"});
  EXPECT_FALSE(tool.writePasteboard({PasteboardItem{{{kPlainTextType, "x"}}}}));
  simdesk({"fail-open", "LaunchServices", "refused"});
  EXPECT_EQ(tool.openWithArguments({"-a", dir / "bundles/Other.app"}), "LaunchServices refused");
  simdesk({"latency", "0.25"});
  double before = tool.now();
  read(501, "AXRole");
  EXPECT_DOUBLE_EQ(tool.now() - before, 0.25);
  simdesk({"latency", "0"});

  // The log for scripts: one JSON array, pasteboard items included.
  auto log = nlohmann::json::parse(simdesk({"log", "--json"}));
  ASSERT_TRUE(log.is_array());
  bool sawWrite = false;
  for (const auto& e : log)
    if (e["op"] == "writePasteboard") {
      sawWrite = true;
      EXPECT_EQ(e["tool"], "tester");
      EXPECT_EQ(e["items"], nlohmann::json::parse(R"([[["public.utf8-plain-text", "x"]]])"));
      EXPECT_EQ(e["code"], 1);
    }
  EXPECT_TRUE(sawWrite);

  // Reset brings the served scene back as it began; load adds one.
  {
    std::ofstream(dir / "extra.json")
        << R"({"apps": [{"key": "qw", "bundleId": "com.alibaba.tongyi", "bundle": "Q.app"}]})";
  }
  simdesk({"reset"});
  EXPECT_EQ(read(502, "AXRole"), kAXErrorSuccess);
  EXPECT_EQ(tool.runningApplications("com.example.editor").size(), 1u);
  EXPECT_FALSE(contains(simdesk({"dump"}), "typed by hand"));
  std::vector<std::string> ops;  // the log starts afresh at the reset
  for (const auto& e : nlohmann::json::parse(simdesk({"log", "--json"}))) ops.push_back(e["op"]);
  EXPECT_EQ(ops, (std::vector<std::string>{"user.reset", "signal", "copyAttribute",
                                           "runningApplications"}));
  simdesk({"load", dir / "extra.json"});
  EXPECT_EQ(tool.runningApplications("com.alibaba.tongyi").size(), 1u);

  ProcessResult unknown = testsupport::runProcess("simdesk", {"hide", "nothing"}, "", env);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "simdesk: hide: no node \"nothing\"\n");
  ProcessResult badValue =
      testsupport::runProcess("simdesk", {"set", "composer", "AXValue", "{oops"}, "", env);
  EXPECT_EQ(badValue.status, 1);
  EXPECT_TRUE(contains(badValue.err, "malformed JSON")) << badValue.err;
  server.stop();
}

// "load" and "reset" keep the clock the desktop was served with, whatever the scene's own says:
// a real-time server's pump goes on firing the effects its scene schedules.
TEST(SimdeskCommand, LoadAndResetKeepTheServedClock) {
  testsupport::TempDir dir;
  std::ofstream(dir / "virtual.json")
      << R"({"apps": [{"key": "e", "bundleId": "com.example.e", "bundle": "E.app"}]})";
  std::ofstream(dir / "real.json") << R"({"clock": "real", "apps": []})";
  for (simdesk::ClockMode served : {simdesk::ClockMode::Real, simdesk::ClockMode::Virtual}) {
    simdesk::Desktop desk;
    const simdesk::server::ServedScene scene{dir / "virtual.json", dir / "bundles"};
    ASSERT_FALSE(desk.loadFile(scene.path, scene.bundles));
    desk.setClockMode(served);
    for (std::vector<std::string> words : {std::vector<std::string>{"reset"},
                                           {"load", dir / "real.json"},
                                           {"reset", dir / "virtual.json"}}) {
      auto result = simdesk::server::act(desk, scene, words);
      EXPECT_TRUE(result.ok) << result.text;
      EXPECT_EQ(desk.clockMode(), served) << words.back();
    }
  }
}

// The desktop's own words: each act checks its operand count against the table's, and the
// words it does not take (a request of its own, a miscounted act, a wrong fifth word) answer
// as an unknown command, the same text whichever way they came.
TEST(SimdeskCommand, ActTakesOnlyTheWordsOfItsCommands) {
  testsupport::SimDesk sim("sim-basic.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  const simdesk::server::ServedScene scene{testsupport::scenePath("sim-basic.json"),
                                           sim.root.path()};
  struct Case {
    std::vector<std::string> words;
    bool ok;
    const char* text;  // the whole answer, or its start for a long one
  } cases[] = {
      {{}, false, "no command"},
      {{"restart"}, false, "unknown command \"restart\""},
      {{"set", "composer", "AXValue"}, false, "unknown command \"set\" or bad operands"},
      {{"latency", "1", "2", "3", "4"}, false, "unknown command \"latency\" or bad operands"},
      {{"latency", "61"}, false, "latency: seconds from 0 to 60, not \"61\""},
      {{"latency", "0.5", "-1"}, false, "latency: seconds from 0 to 60, not \"-1\""},
      {{"latency", "0.5", "0.25s"}, false, "latency: seconds from 0 to 60, not \"0.25s\""},
      {{"latency", "60", "0", "0.5"}, true, ""},
      {{"signal", "editor"}, false, "unknown command \"signal\" or bad operands"},
      {{"fail", "editor", "read", "*", "1", "late"},
       false,
       "unknown command \"fail\" or bad operands"},
      {{"fail", "editor", "peek", "AXTitle", "1"}, false, "fail: OP is read, write or action"},
      {{"fail", "editor", "read", "*", "1.5"}, false, "fail: CODE is a whole number"},
      {{"unresponsive", "editor", "maybe"}, false, "bad use of \"unresponsive\""},
      {{"dump"}, false, "unknown command \"dump\""},  // a request of its own, not words
      {{"log"}, false, "unknown command \"log\""},
      {{"log", "--text"}, false, "unknown command \"log\" or bad operands"},
      {{"shot", "editor", "other"}, false, "unknown command \"shot\" or bad operands"},
      {{"serve", "scene.json"}, false, "unknown command \"serve\" or bad operands"},
      {{"fail", "editor", "write", "*", "-25205", "acts"}, true, ""},
      {{"signal", "editor", "ping", "a=b"}, true, ""},
      {{"fail-open"}, true, ""},
      {{"untrust", "t"}, true, ""},
      {{"log", "--json"}, true, "["},
      {{"shot", "other"}, true, "<svg"},
  };
  for (const auto& c : cases) {
    auto result = simdesk::server::act(sim.desk, scene, c.words);
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    EXPECT_EQ(result.ok, c.ok) << line << result.text;
    if (c.ok && *c.text == '\0') {
      EXPECT_EQ(result.text, "") << line;
    } else {
      EXPECT_EQ(result.text.substr(0, c.ok ? std::strlen(c.text) : std::string::npos), c.text)
          << line;
    }
  }
}

// A fault's operation is written with the same words in a scene and in the fail command, and
// the two make the same request fail.
TEST(SimdeskCommand, ScenesAndTheFailCommandNameFaultOpsAlike) {
  struct Case {
    const char* op;
    std::function<AXError(Platform&, const Element&)> request;
  } cases[] = {
      {"read", [](Platform& p, const Element& e) { return p.copyAttribute(e, "AXTitle").error; }},
      {"write",
       [](Platform& p, const Element& e) { return p.setAttribute(e, "AXTitle", Value("x")); }},
      {"action", [](Platform& p, const Element& e) { return p.performAction(e, "AXPress"); }},
  };
  const std::string app = R"("key": "a", "bundleId": "com.example.a", "bundle": "A.app")";
  for (const auto& c : cases) {
    testsupport::SimDesk byScene, byCommand;
    const std::string button = R"({"role": "AXButton", "key": "b", "title": "B")";
    ASSERT_FALSE(byScene.desk.loadJson(
        R"({"apps": [{)" + app + R"(, "windows": [{"title": "W", "children": [)" + button +
            R"(, "faults": [{"op": ")" + c.op + R"(", "code": -25205}]}]}]}]})",
        byScene.root.path()));
    ASSERT_FALSE(byCommand.desk.loadJson(R"({"apps": [{)" + app +
                                             R"(, "windows": [{"title": "W", "children": [)" +
                                             button + "}]}]}]}",
                                         byCommand.root.path()));
    auto failed = simdesk::server::act(byCommand.desk, {}, {"fail", "b", c.op, "*", "-25205"});
    ASSERT_TRUE(failed.ok) << failed.text;
    for (auto* sim : {&byScene, &byCommand})
      EXPECT_EQ(c.request(sim->tool("t"), sim->element("t", "b")), kAXErrorAttributeUnsupported)
          << c.op;
  }
}

// The latency options price every request over the wire; the host of a plug-in answers there too.
TEST(SimdeskCommand, ServesWithLatencyAndAnswersTheHost) {
  testsupport::TempDir dir;
  std::string socket = dir / "desk.sock";
  {
    std::ofstream(dir / "host.json") << R"({"apps": [
      {"key": "corvane", "bundleId": "com.corvane.desktop", "bundle": "Corvane.app",
       "tools": ["sidebar-pruner"]},
      {"key": "codex", "bundleId": "com.openai.codex", "bundle": "Codex.app"}]})";
  }
  testsupport::ChildProcess server(
      testsupport::binary("simdesk"),
      {"serve", dir / "host.json", "--socket", socket, "--latency", "0.25", "--input-latency",
       "0.125", "--pasteboard-latency", "0.5"});
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(contains(server.readLine(), "simdesk: serving"));
  RemotePlatform addon(socket, "sidebar-pruner");
  auto host = addon.currentApplication();
  ASSERT_TRUE(host);
  EXPECT_EQ(host->bundleIdentifier, "com.corvane.desktop");
  EXPECT_FALSE(RemotePlatform(socket, "agent-courier").currentApplication());

  struct Case {
    const char* what;
    std::function<void()> request;
    double cost;
  } cases[] = {
      {"read", [&] { copyAttribute(addon.applicationElement(host->pid), "AXRole"); }, 0.25},
      {"key",
       [&] {
         addon.postKey(KeyEvent{49, true, 0, {}});
       },
       0.125},
      {"pasteboard", [&] { addon.pasteboardItems(); }, 0.5},
      {"applications", [&] { addon.runningApplications("com.openai.codex"); }, 0},
  };
  for (const auto& c : cases) {
    double start = addon.now();
    c.request();
    EXPECT_DOUBLE_EQ(addon.now() - start, c.cost) << c.what;
  }
  ProcessResult bad = testsupport::runProcess(
      "simdesk", {"serve", dir / "host.json", "--socket", socket + "2", "--latency", "-1"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(contains(bad.err, "--latency needs seconds from 0 to 60")) << bad.err;
  server.stop();
}

TEST(SimdeskCommand, EndsCleanlyOnATerminationSignal) {
  testsupport::TempDir dir;
  std::string socket = dir / "desk.sock";
  testsupport::ChildProcess server("simdesk", {"serve", testsupport::scenePath("sim-basic.json"),
                                               "--socket", socket, "--real-time"});
  std::string banner = server.readLine();
  ASSERT_TRUE(contains(banner, "real-time clock")) << banner;
  ProcessResult ended = server.stop();  // SIGTERM
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_TRUE(contains(ended.out, "stopped (signal: Terminated)")) << ended.out;
  EXPECT_FALSE(std::filesystem::exists(socket));
}

// Bad use and bad scenes end with a message and a status, never a crash or a half-served desktop.
TEST(SimdeskCommand, RefusesBadUseAndBadScenes) {
  testsupport::TempDir dir;
  std::ofstream(dir / "broken.json") << "{\"apps\": [";
  std::ofstream(dir / "kind.json")
      << R"({"apps": [{"key": "a", "bundleId": "x.y", "bundle": "A.app", "attrs": {"AXTint": {"colour": 1}}}]})";
  std::ofstream(dir / "taken") << "a file";
  std::string socket = dir / "desk.sock";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{}, 2, "simdesk: no command\nusage:"},
      {{"dance"}, 2, "bad use of \"dance\""},
      {{"front"}, 2, "bad use of \"front\""},
      {{"advance", "soon"}, 2, "advance needs a number of seconds"},
      {{"pointer", "1"}, 2, "bad use of \"pointer\""},
      {{"dump", "--colour"}, 2, "unknown option --colour"},
      {{"dump", "--socket"}, 2, "--socket needs a path"},
      {{"serve", dir / "broken.json"}, 2, "serve needs --socket PATH"},
      {{"serve", dir / "broken.json", "--socket", socket}, 1, "broken.json: "},
      {{"serve", dir / "kind.json", "--socket", socket}, 1, "colour"},
      {{"serve", dir / "missing.json", "--socket", socket}, 1, "missing.json: "},
      {{"serve", testsupport::scenePath("sim-basic.json"), "--socket", dir / "taken"},
       1,
       "exists and is not a socket"},
      {{"dump"}, 2, "no socket: give --socket PATH or set SIMDESK_SOCKET"},
      {{"--socket", socket, "dance"}, 2, "bad use of \"dance\""},
      {{"--socket", socket, "record"}, 2, "record needs --app BUNDLE_ID"},
  };
  for (const auto& c : cases) {
    ProcessResult r = testsupport::runProcess("simdesk", c.args, "", {{"SIMDESK_SOCKET", ""}});
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
    EXPECT_TRUE(contains(r.err, c.err)) << line << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(socket)) << line;
  }
}

// The usage is made from the table of commands: each is listed once, and every command the
// served desktop parses itself is one the program passes on to it.
TEST(SimdeskCommand, UsageListsEveryCommandOnce) {
  const std::string usage = simdesk::server::usageText();
  for (const auto& row : simdesk::server::commands()) {
    const std::string head = "\n  " + std::string(row.name) + (row.operands.empty() ? "" : " ");
    size_t first = usage.find(head);
    EXPECT_NE(first, std::string::npos) << row.name;
    EXPECT_EQ(usage.find(head, first + 1), std::string::npos) << row.name << " twice";
  }
  ProcessResult help = testsupport::runProcess("simdesk", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usage);
  EXPECT_EQ(testsupport::runProcess("simdesk", {"--socket", "/nowhere", "help"}).out, usage);
}

}  // namespace
