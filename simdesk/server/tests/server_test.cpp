#include "simdesk/server/server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "platform/sim/remote.h"
#include "simdesk/server/tests/fake_platform.h"

namespace simdesk::server {
namespace {

using namespace platform;
using platform::sim::Op;
using platform::sim::RemotePlatform;
using platform::sim::Writer;
using testing::FakeBackend;
using testing::FakePlatform;
using testing::reowned;

// A temporary folder holding the socket, removed afterwards.
struct SocketDir {
  std::string dir;
  SocketDir() {
    char templ[] = "/tmp/simdesk-test-XXXXXX";
    dir = ::mkdtemp(templ);
  }
  ~SocketDir() { std::filesystem::remove_all(dir); }
  std::string path() const { return dir + "/desk.sock"; }
};

class Served : public ::testing::Test {
 protected:
  void SetUp() override {
    auto error = server.listen(where.path());
    ASSERT_FALSE(error) << *error;
  }
  FakePlatform& fake() { return backend.platform; }

  SocketDir where;
  FakeBackend backend;
  Server server{backend};
  RemotePlatform remote{where.path(), "agent-courier"};
};

// Every value kind and every error code crosses the socket unchanged; elements come back as
// handles of the tool's own platform.
TEST_F(Served, AttributeValuesAndCodesCrossUnchanged) {
  Element el{&fake(), 501, 42};
  const Value values[] = {
      Value{},
      Value("AXButton"),
      Value("千问"),
      Value(true),
      Value(-3.25),
      Value(el),
      Value(Value::List{}),
      Value(Url{"https://x/y"}),
      Value(Point{1, 2}),
      Value(Size{3, 4}),
      Value(ErrorSlot{kAXErrorCannotComplete}),
      Value(
          Value::List{Value(el), Value("t"), Value(Value::List{Value(Element{&fake(), 501, 9})})}),
  };
  for (size_t i = 0; i < std::size(values); ++i) {
    fake().attributes[{501, 42, "v" + std::to_string(i)}] = {kAXErrorSuccess, values[i]};
  }
  const AXError codes[] = {
      kAXErrorFailure,        kAXErrorIllegalArgument,      kAXErrorInvalidUIElement,
      kAXErrorCannotComplete, kAXErrorAttributeUnsupported, kAXErrorActionUnsupported,
      kAXErrorNotImplemented, kAXErrorAPIDisabled,          kAXErrorNoValue};
  for (AXError code : codes) fake().attributes[{501, 42, "e" + std::to_string(code)}] = {code, {}};

  Element mine{&remote, 501, 42};
  for (size_t i = 0; i < std::size(values); ++i) {
    auto r = copyAttribute(mine, "v" + std::to_string(i));
    EXPECT_EQ(r.error, kAXErrorSuccess);
    EXPECT_EQ(r.value, reowned(values[i], &remote)) << "value " << i;
  }
  for (AXError code : codes) {
    auto r = copyAttribute(mine, "e" + std::to_string(code));
    EXPECT_EQ(r.error, code);
    EXPECT_TRUE(r.value.empty());
  }

  // One request, one answer per name; failing names are error entries.
  auto many = copyAttributes(mine, {"v1", "e-25212", "missing"});
  ASSERT_EQ(many.error, kAXErrorSuccess);
  EXPECT_EQ(many.value, (Value::List{Value("AXButton"), Value(ErrorSlot{kAXErrorNoValue}),
                                     Value(ErrorSlot{kAXErrorAttributeUnsupported})}));
}

TEST_F(Served, ElementRequestsReachTheDesktop) {
  Element button{&remote, 501, 7};
  EXPECT_EQ(performAction(button, "AXPress"), kAXErrorSuccess);
  EXPECT_EQ(performAction(button, "AXCancel"), kAXErrorActionUnsupported);
  Value selection(Value::List{Value(Element{&remote, 501, 8})});
  EXPECT_EQ(setAttribute(button, "AXSelectedChildren", selection), kAXErrorSuccess);
  EXPECT_EQ(remote.setMessagingTimeout(remote.applicationElement(501), 0.6), kAXErrorSuccess);

  auto sets = fake().askedOf("setAttribute");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].id, 7u);
  EXPECT_EQ(sets[0].value, reowned(selection, &fake()));
  auto timeouts = fake().askedOf("setMessagingTimeout");
  ASSERT_EQ(timeouts.size(), 1u);
  EXPECT_EQ(timeouts[0].pid, 501);
  EXPECT_EQ(timeouts[0].id, 0u);
  EXPECT_EQ(timeouts[0].number, 0.6);

  fake().actions = {"AXPress", "AXShowMenu"};
  auto names = remote.actionNames(button);
  EXPECT_EQ(names.error, kAXErrorSuccess);
  EXPECT_EQ(names.value, fake().actions);

  EXPECT_EQ(elementAtPosition(remote.systemWideElement(), {5, 6}).error, kAXErrorNoValue);
  fake().hit = {kAXErrorSuccess, Element{&fake(), 501, 11}};
  auto hit = elementAtPosition(remote.systemWideElement(), {5, 6});
  EXPECT_EQ(hit.error, kAXErrorSuccess);
  EXPECT_EQ(hit.value, (Element{&remote, 501, 11}));
  EXPECT_EQ(fake().askedOf("elementAtPosition").back().value, Value(Point{5, 6}));
}

TEST_F(Served, ApplicationServicesCrossUnchanged) {
  RunningApp trae{501, "cn.trae.app", "/Applications/TRAE.app", false, true};
  RunningApp other{502, "cn.trae.app", std::nullopt, true, false};
  fake().apps = {trae, other};
  auto apps = remote.runningApplications("cn.trae.app");
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].bundlePath, trae.bundlePath);
  EXPECT_TRUE(apps[0].active);
  EXPECT_EQ(apps[1].bundlePath, std::nullopt);
  EXPECT_TRUE(apps[1].terminated);
  EXPECT_TRUE(remote.runningApplications("com.openai.codex").empty());
  EXPECT_EQ(remote.frontmostApplication(), std::nullopt);
  fake().front = trae;
  EXPECT_EQ(remote.frontmostApplication()->pid, 501);
  EXPECT_EQ(remote.application(502)->pid, 502);
  EXPECT_EQ(remote.application(999), std::nullopt);

  EXPECT_TRUE(remote.activate(501, kActivateIgnoringOtherApps));
  EXPECT_FALSE(remote.activate(0, 0));
  EXPECT_TRUE(remote.unhide(501));
  EXPECT_TRUE(remote.yieldActivation(7, 501));
  EXPECT_TRUE(remote.activateFrom(501, 7, 3));
  auto activations = fake().askedOf("activate");
  ASSERT_EQ(activations.size(), 2u);
  EXPECT_EQ(activations[0].id, kActivateIgnoringOtherApps);
  EXPECT_EQ(fake().askedOf("activateFrom").at(0).name, "7");

  std::vector<std::string> args = {"-g", "-a", "/Applications/TRAE.app", "--args", "x y"};
  EXPECT_EQ(remote.openWithArguments(args), std::nullopt);
  fake().openFailure = "no application at that path";
  EXPECT_EQ(remote.openWithArguments(args), fake().openFailure);
  EXPECT_EQ(fake().askedOf("openWithArguments").at(0).texts, args);

  fake().signatureStatus = -67050;
  EXPECT_EQ(remote.checkSignature(501, "identifier \"com.openai.codex\""), -67050);
  EXPECT_EQ(fake().askedOf("checkSignature").at(0).name, "identifier \"com.openai.codex\"");
  EXPECT_TRUE(remote.isProcessTrusted());
  fake().trusted = false;
  EXPECT_FALSE(remote.isProcessTrusted());
}

TEST_F(Served, InputAndPasteboardCrossUnchanged) {
  EXPECT_TRUE(remote.postKey({0, true, 0, "千问\n"}));
  EXPECT_TRUE(remote.postKey({9, false, kFlagCommand | kFlagShift, ""}, 501));
  ASSERT_EQ(fake().keys.size(), 2u);
  EXPECT_EQ(fake().keys[0].text, "千问\n");
  EXPECT_EQ(fake().keyPids[0], std::nullopt);
  EXPECT_EQ(fake().keys[1].keyCode, 9);
  EXPECT_FALSE(fake().keys[1].down);
  EXPECT_EQ(fake().keys[1].flags, kFlagCommand | kFlagShift);
  EXPECT_EQ(fake().keyPids[1], 501);

  // A stroke's two events cross in one request, in order, with the one process they go to.
  EXPECT_TRUE(remote.postKeyEvents({{36, true, 0, ""}, {36, false, 0, ""}}, 502));
  ASSERT_EQ(fake().keys.size(), 4u);
  EXPECT_TRUE(fake().keys[2].down);
  EXPECT_FALSE(fake().keys[3].down);
  EXPECT_EQ(fake().keyPids[3], 502);

  EXPECT_EQ(remote.pointerLocation(), (Point{3, 4}));
  EXPECT_TRUE(remote.postMouse({MouseType::LeftDown, {10.5, 20}}));
  EXPECT_EQ(fake().mice.at(0).type, MouseType::LeftDown);
  EXPECT_EQ(remote.pointerLocation(), (Point{10.5, 20}));
  EXPECT_TRUE(remote.postMouseEvents({{MouseType::LeftDown, {1, 2}}, {MouseType::LeftUp, {1, 2}}}));
  ASSERT_EQ(fake().mice.size(), 3u);
  EXPECT_EQ(fake().mice[2].type, MouseType::LeftUp);

  EXPECT_EQ(remote.pasteboardChangeCount(), 5);
  EXPECT_EQ(remote.clearPasteboard(), 6);
  std::vector<PasteboardItem> items = {
      {{{kPlainTextType, "brief"}, {kTransientType, ""}}},
      {{{"public.data", std::string("\0\x01", 2)}}},
  };
  EXPECT_TRUE(remote.writePasteboard(items));
  EXPECT_EQ(remote.pasteboardItems(), items);
}

// Nothing connects until a call needs the desktop; then one connection serves call after call.
TEST_F(Served, ConnectsLazilyAndOnce) {
  EXPECT_EQ(remote.connectionsOpened(), 0);
  EXPECT_EQ(backend.hellos(), 0u);
  EXPECT_TRUE(remote.isProcessTrusted());
  for (int i = 0; i < 20; ++i) remote.now();
  EXPECT_EQ(remote.connectionsOpened(), 1);
  ASSERT_EQ(backend.hellos(), 1u);
  EXPECT_EQ(backend.tools[0], "agent-courier");
}

// The desktop going away mid-run: the request in flight and every later one fail as lost, and
// the clock goes on from the desktop's last time, so deadlines taken on it still come.
TEST_F(Served, LostDesktopFailsRequestsAndKeepsTheClock) {
  remote.wait(900);
  EXPECT_EQ(remote.now(), 1000);
  server.stop();
  EXPECT_EQ(copyAttribute(remote.applicationElement(501), "AXRole").error, kAXErrorCannotComplete);
  EXPECT_FALSE(remote.isProcessTrusted());
  EXPECT_EQ(copyAttribute(remote.applicationElement(501), "AXRole").error, kAXErrorCannotComplete);
  EXPECT_EQ(performAction(remote.applicationElement(501), "AXPress"), kAXErrorCannotComplete);
  EXPECT_TRUE(remote.runningApplications("cn.trae.app").empty());
  double lost = remote.now();
  EXPECT_GE(lost, 1000);
  EXPECT_LT(lost, 1030) << "the clock must continue from the desktop's, not the machine's";
  remote.wait(0.01);  // the slice passes in local time
  EXPECT_GT(remote.now(), lost);
  EXPECT_EQ(remote.connectionsOpened(), 1) << "no new connection after the loss";
}

TEST_F(Served, WaitsMoveTheDesktopClockAndFireTimers) {
  std::promise<double> firedAt;
  remote.runAfter(2, [&] { firedAt.set_value(remote.now()); });
  remote.wait(1.5);
  EXPECT_EQ(remote.now(), 101.5);
  remote.wait(1);  // passes the timer
  auto fired = firedAt.get_future();
  // A hang guard, not a speed check: the work runs on a client thread once the desktop answers.
  ASSERT_EQ(fired.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_GE(fired.get(), 102);
}

// In real-time mode a long wait is served in short slices, so that stopping never waits for it.
TEST(RealTimeServer, WaitsInSlices) {
  SocketDir where;
  FakeBackend backend;
  Server server(backend, ServerOptions{true});
  ASSERT_FALSE(server.listen(where.path()));
  RemotePlatform remote(where.path(), "t");
  remote.wait(0.2);
  auto waits = backend.platform.askedOf("wait");
  ASSERT_EQ(waits.size(), 4u);
  double total = 0;
  for (const auto& w : waits) {
    EXPECT_LE(w.number, 0.05 + 1e-9);
    total += w.number;
  }
  EXPECT_NEAR(total, 0.2, 1e-9);
}

TEST_F(Served, UnfiredTimersEndWithThePlatform) {
  bool ran = false;
  {
    RemotePlatform shortLived(where.path(), "sidebar-pruner");
    shortLived.runAfter(30, [&] { ran = true; });
  }
  remote.wait(60);  // the desktop's timer fires after its connection has gone
  EXPECT_FALSE(ran);
  EXPECT_EQ(remote.now(), 160);
}

TEST_F(Served, StopRequestWakesTheOwner) {
  auto c = platform::sim::Connection::open(where.path(), "simdesk");
  ASSERT_TRUE(c);
  EXPECT_FALSE(server.waitForStopRequest(0));
  Writer stop(Op::Stop);
  EXPECT_TRUE(c->call(stop, nullptr));
  EXPECT_TRUE(server.waitForStopRequest(30));
}

TEST_F(Served, RefusesASecondServerAtTheSamePath) {
  FakeBackend other;
  Server second(other);
  auto error = second.listen(where.path());
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("already served"), std::string::npos) << *error;
}

// Raw frames that are not requests: each gets an error naming the fault; the server keeps
// serving (the same connection, unless the fault leaves no way to go on).
TEST_F(Served, MalformedFramesGetClearErrors) {
  auto frame = [](std::string body) {
    uint32_t n = static_cast<uint32_t>(body.size());
    std::string f(4, '\0');
    for (int i = 0; i < 4; ++i) f[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    return f + body;
  };
  auto hello = [&](uint32_t version, std::string tool) {
    Writer w(Op::Hello);
    w.u32(version).text(tool);
    return w.frame();
  };
  auto request = [&](Op op, std::string args) {
    return frame(std::string(1, static_cast<char>(op)) + args);
  };
  std::string goodHello = hello(platform::sim::kProtocolVersion, "t");
  std::string element = std::string("\x01\xf5\x01\x00\x00", 5) + std::string(8, '\0');
  struct Case {
    const char* what;
    std::string bytes;  // sent on a fresh connection
    const char* error;
    bool staysOpen;
  } cases[] = {
      {"no hello", request(Op::Now, ""), "the first request must be hello, not now", false},
      {"other version", hello(99, "t"), "protocol version 99 is not served", false},
      {"no tool", hello(platform::sim::kProtocolVersion, ""), "hello names no tool", false},
      {"oversized", goodHello + std::string("\xff\xff\xff\x7f", 4), "frame larger than", false},
      {"empty frame", goodHello + frame(""), "empty frame", true},
      {"unknown op", goodHello + frame("\xc8"), "unknown request #200", true},
      {"second hello", goodHello + goodHello, "hello was already said", true},
      {"truncated", goodHello + request(Op::CopyAttribute, element.substr(0, 6)),
       "malformed copyAttribute request: truncated", true},
      {"extra bytes", goodHello + request(Op::Now, "x"),
       "malformed now request: bytes left after the arguments", true},
      {"unknown value kind",
       goodHello + request(Op::SetAttribute, element + std::string("\x01\x00\x00\x00"
                                                                   "A\x2a",
                                                                   6)),
       "malformed setAttribute request: unknown value kind 42", true},
      {"negative wait",
       goodHello + request(Op::Wait, std::string("\x00\x00\x00\x00\x00\x00\xf0\xbf", 8)),
       "wait of -1", true},
      {"mouse type",
       goodHello +
           request(Op::PostMouse, std::string("\x01\x00\x00\x00", 4) + std::string(20, '\0')),
       "unknown mouse event type 0", true},
      {"note kind", goodHello + request(Op::Note, std::string(9, '\0')),
       "malformed note request: no such kind", true},
      {"unreadable pointer", goodHello + request(Op::PointerLocation, ""),
       "the pointer position cannot be read", true},
  };
  fake().pointer = std::nullopt;
  for (const auto& c : cases) {
    int fd = platform::sim::connectUnix(where.path());
    ASSERT_GE(fd, 0);
    platform::sim::Channel channel(fd);
    ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), 0), static_cast<ssize_t>(c.bytes.size()));
    std::string_view body;
    bool helloSent = c.bytes.rfind(goodHello, 0) == 0;
    if (helloSent) {
      ASSERT_EQ(channel.receive(body), platform::sim::Channel::Received::Frame);
    }
    ASSERT_EQ(channel.receive(body), platform::sim::Channel::Received::Frame) << c.what;
    platform::sim::Reader r(body, nullptr);
    EXPECT_EQ(r.u8(), 1) << c.what;
    std::string message = r.text();
    EXPECT_NE(message.find(c.error), std::string::npos) << c.what << ": " << message;

    // Still answering on this connection, or closed it.
    Writer now(Op::Now);
    channel.send(now);
    auto next = channel.receive(body);
    if (c.staysOpen) {
      ASSERT_EQ(next, platform::sim::Channel::Received::Frame) << c.what;
      EXPECT_EQ(body[0], 0) << c.what;
    } else {
      EXPECT_NE(next, platform::sim::Channel::Received::Frame) << c.what;
    }
  }
  EXPECT_EQ(remote.now(), 100);  // and serving everyone else
}

}  // namespace
}  // namespace simdesk::server
