// What a run answers rests on what the client shows: a message counts as sent only once it has
// left the composer, a blank one is refused before anything is touched, and a read that failed
// is no answer (no rows, no "no match").
#include <nlohmann/json.hpp>

#include "courier/courier.h"
#include "courier/delivery.h"
#include "courier/tests/desk_fixture.h"
#include "tests/support/interposer.h"
#include "tests/support/scene.h"

namespace courier {
namespace {

using nlohmann::json;
using testsupport::findNode;

constexpr const char* kNotReady = "新会话输入框未就绪或已有草稿。";
constexpr const char* kMaybeNotSent = "未能确认消息已发出，可能尚未发送，请在客户端核对草稿。";
constexpr const char* kUnreadable = "客户端窗口未显示可操作的项目页面。";

// One client's "create": its scene, its request and the keys of its composer.
struct Composer {
  const char* name;
  const char* scene;
  const char* bundle;
  const char* provider;
  const char* input;
  const char* send;
};
const Composer kTrae{"TRAE", "trae-new-task.json", "TRAE.app",
                     "trae", "trae-new-input",     "trae-new-send"};
const Composer kQwen{"Qwen", "qwen-local.json", "千问.app", "qianwen", "qw-go-input", "qw-go-send"};
const Composer kWorkBuddy{"WorkBuddy", "workbuddy-home.json", "WorkBuddy.app",
                          "workbuddy", "wb-editor",           "wb-home-send"};

class AnswerTest : public DeskTest {
 protected:
  Outcome runRequest(const json& r) {
    return testsupport::runInProcess(
        [&](auto& in, auto& out, auto& err) { return run(p(), in, out, err); }, r.dump());
  }
  json createRequest(const Composer& c, std::optional<std::string> message) {
    json r = {{"provider", c.provider},
              {"bundle", bundlePath(c.bundle)},
              {"root", "/Users/mei/Projects/corvane"},
              {"project", "corvane"},
              {"projectId", "ws-1:p-corvane"},
              {"action", "create"}};
    if (message) r["message"] = *message;
    return r;
  }
  std::string value(const std::string& key) {
    auto v = desk.attribute(key, "AXValue");
    const auto* s = v ? v->as<std::string>() : nullptr;
    return s ? *s : "<none>";
  }
};

// A missing or blank message: nothing would be sent, and a paste the client makes late would
// send the user's own pasteboard. It is refused before anything is pressed, clicked or borrowed.
struct Blank {
  const Composer* composer;
  std::optional<std::string> message;
  const char* name;
};
void PrintTo(const Blank& b, std::ostream* os) {
  *os << b.name;
}
class BlankMessage : public AnswerTest, public ::testing::WithParamInterface<Blank> {};

TEST_P(BlankMessage, IsRefusedBeforeAnyAct) {
  const Blank& c = GetParam();
  loadScene(c.composer->scene);
  const auto pasteboard = desk.pasteboard();
  Outcome o = runRequest(createRequest(*c.composer, c.message));
  EXPECT_EQ(o.status, kFailed);
  EXPECT_EQ(o.err, kNotReady);
  EXPECT_EQ(o.out, "");
  const simdesk::Log log = desk.log();
  EXPECT_EQ(log.events(), std::vector<std::string>{});
  EXPECT_EQ(log.count("performAction", {}, "AXPress"), 0);
  EXPECT_EQ(log.count("writePasteboard") + log.count("clearPasteboard"), 0);
  EXPECT_EQ(desk.pasteboard(), pasteboard);
}

INSTANTIATE_TEST_SUITE_P(
    Clients, BlankMessage,
    ::testing::Values(
        Blank{&kTrae, std::nullopt, "TraeWithoutMessage"}, Blank{&kTrae, "", "TraeEmpty"},
        Blank{&kTrae, "   ", "TraeBlanks"}, Blank{&kTrae, " \n ", "TraeLineBreak"},
        Blank{&kWorkBuddy, "", "WorkBuddyEmpty"}, Blank{&kWorkBuddy, " \n ", "WorkBuddyLineBreak"},
        Blank{&kWorkBuddy, "\u200B\n\u200B", "WorkBuddyZeroWidth"},
        Blank{&kQwen, "   ", "QwenBlanks"}, Blank{&kQwen, "\r\n\t", "QwenLineBreaks"}),
    [](const auto& info) { return std::string(info.param.name); });

// A message over the stated size is refused as a blank one is, before anything is borrowed: a
// frame the desktop refuses must not cost the user's pasteboard.
TEST_F(AnswerTest, MessageOverTheLimitIsRefusedBeforeAnyAct) {
  loadScene(kWorkBuddy.scene);
  const auto pasteboard = desk.pasteboard();
  Outcome o = runRequest(createRequest(kWorkBuddy, std::string(kMostMessageBytes + 1, 'a')));
  EXPECT_EQ(o.status, kFailed);
  EXPECT_EQ(o.err, "说明过长，无法填入新会话。");
  const simdesk::Log log = desk.log();
  EXPECT_EQ(log.events(), std::vector<std::string>{});
  EXPECT_EQ(log.count("writePasteboard") + log.count("clearPasteboard"), 0);
  EXPECT_EQ(desk.pasteboard(), pasteboard);
}

// The send action made, the run waits for the message to leave the composer. When it stays
// (the button never enables and Return does nothing, or the press is ignored), the run ends
// after the send with status 3: the message may not have been sent, and stays as a draft.
struct Unsent {
  const char* name;
  const Composer* composer;
  std::function<void(simdesk::Scene&, const Composer&)> change;
};
void PrintTo(const Unsent& u, std::ostream* os) {
  *os << u.name;
}
class UnsentMessage : public AnswerTest, public ::testing::WithParamInterface<Unsent> {};

TEST_P(UnsentMessage, EndsAfterTheSendWithTheDraftKept) {
  const Unsent& c = GetParam();
  const std::string message = "检查 README\n\n然后提交";
  loadScene(c.composer->scene, [&](simdesk::Scene& s) { c.change(s, *c.composer); });
  Outcome o = runRequest(createRequest(*c.composer, message));
  EXPECT_EQ(o.status, kFailedAfterSend);
  EXPECT_EQ(o.err, kMaybeNotSent);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(value(c.composer->input), message);
}

void neverEnabled(simdesk::Scene& s, const Composer& c) {
  findNode(s, c.send)->enabledBy.clear();
}
void pressIgnored(simdesk::Scene& s, const Composer& c) {
  findNode(s, c.send)->reactions.clear();
}
// The press is ignored, and from then on the client answers no read of the composer's text:
// what it shows is not known, so it is no sign that the message has left.
void pressIgnoredTextUnread(simdesk::Scene& s, const Composer& c) {
  findNode(s, c.send)->reactions.clear();
  findNode(s, c.send)->on(
      simdesk::Trigger::Press, {simdesk::call([input = std::string(c.input)](simdesk::Context& t) {
        t.desk.fail(input, {simdesk::Fault::Op::Read, "AXValue", platform::kAXErrorCannotComplete});
      })});
}

INSTANTIATE_TEST_SUITE_P(
    Clients, UnsentMessage,
    ::testing::Values(Unsent{"TraeSendButtonNeverEnabled", &kTrae, neverEnabled},
                      Unsent{"QwenSendButtonNeverEnabled", &kQwen, neverEnabled},
                      Unsent{"TraeSendIgnored", &kTrae, pressIgnored},
                      Unsent{"QwenSendIgnored", &kQwen, pressIgnored},
                      Unsent{"WorkBuddySendIgnored", &kWorkBuddy, pressIgnored},
                      Unsent{"TraeSendIgnoredTextUnread", &kTrae, pressIgnoredTextUnread},
                      Unsent{"QwenSendIgnoredTextUnread", &kQwen, pressIgnoredTextUnread},
                      Unsent{"WorkBuddySendIgnoredTextUnread", &kWorkBuddy,
                             pressIgnoredTextUnread}),
    [](const auto& info) { return std::string(info.param.name); });

// A read that fails is no answer: the rows it hid may be the ones asked for (a lone
// "未命名任务" is one of two of that title), and a marker it hid is not absent. Each run has one
// element of its page answer -25204 to every read (or to reads of `attribute` alone), from the
// start or from the moment `from` is pressed.
struct Unread {
  const char* name;
  const char* scene;
  json request;
  const char* failing;
  const char* from = nullptr;
  const char* attribute = "";
};
void PrintTo(const Unread& u, std::ostream* os) {
  *os << u.name;
}
class FailedRead : public AnswerTest, public ::testing::WithParamInterface<Unread> {};

TEST_P(FailedRead, IsNoAnswer) {
  const Unread& c = GetParam();
  const simdesk::Fault fault{simdesk::Fault::Op::Read, c.attribute,
                             platform::kAXErrorCannotComplete};
  loadScene(c.scene, [&](simdesk::Scene& s) {
    if (!c.from) return;
    auto* pressed = findNode(s, c.from);
    ASSERT_TRUE(pressed) << c.from;
    pressed->on(simdesk::Trigger::Press,
                {simdesk::call([failing = std::string(c.failing), fault](simdesk::Context& t) {
                  t.desk.fail(failing, fault);
                })});
  });
  if (!c.from) {
    ASSERT_TRUE(desk.fail(c.failing, fault));
  }
  json r = c.request;
  r["bundle"] = bundlePath(r["bundle"].get<std::string>());
  Outcome o = runRequest(r);
  EXPECT_EQ(o.status, kFailed) << o.out;
  EXPECT_EQ(o.err, kUnreadable);
  EXPECT_EQ(o.out, "");
}

json site(json more) {
  json r = {{"provider", "trae"},
            {"bundle", "TRAE.app"},
            {"project", "corvane-site"},
            {"root", "/Users/demo/Projects/corvane-site"},
            {"projectId", "p-1"}};
  r.update(more);
  return r;
}
// A verify of a site session whose chat shows its marker.
json siteVerify() {
  return site(
      {{"action", "verify"}, {"external", "task-3f9a02"}, {"marker", "[corvane:brief-site-2]"}});
}
// A verify in WorkBuddy's main page, whose first message shows the marker.
json workBuddyVerify() {
  return {{"provider", "workbuddy"}, {"bundle", "WorkBuddy.app"}, {"root", "/tmp"},
          {"project", "p"},          {"projectId", "1"},          {"action", "verify"},
          {"marker", "brief-2f1c"}};
}

INSTANTIATE_TEST_SUITE_P(
    Reads, FailedRead,
    ::testing::Values(Unread{"TraeListWithARowUnread", "trae-agent-sidebar.json",
                             site({{"action", "list"}}), "trae-group-site-task-3"},
                      Unread{"TraeVerifyWithTheChatUnread", "trae-agent-sidebar.json", siteVerify(),
                             "trae-chat-user", "trae-group-site-task-2"},
                      Unread{"TraeVerifyWithTheChatsTextUnread", "trae-agent-sidebar.json",
                             siteVerify(), "trae-chat-user", "trae-group-site-task-2", "AXValue"},
                      Unread{"WorkBuddyVerifyWithTheMessageUnread", "workbuddy-main.json",
                             workBuddyVerify(), "wb-message-1-text"},
                      Unread{"WorkBuddyVerifyWithTheMessagesTextUnread", "workbuddy-main.json",
                             workBuddyVerify(), "wb-message-1-text", nullptr, "AXValue"},
                      Unread{"WorkBuddyListWithARowUnread",
                             "workbuddy-projects.json",
                             {{"provider", "workbuddy"},
                              {"bundle", "WorkBuddy.app"},
                              {"project", "corvane"},
                              {"root", "/Users/demo/Projects/corvane"},
                              {"projectId", "p-1"},
                              {"action", "list"}},
                             "wb-task-weekly"}),
    [](const auto& info) { return std::string(info.param.name); });

// A desktop whose input service refuses every click.
class RefusingClicks : public testsupport::Interposer {
 public:
  using Interposer::Interposer;
  bool postMouseEvents(const std::vector<platform::MouseEvent>&) override { return false; }
};

// A click whose events are refused did nothing: a session it was to open is not open, and a
// marker search on the page that stayed would answer for another session.
TEST_F(AnswerTest, RefusedClickIsNoSuccess) {
  struct Case {
    const char* scene;
    json request;
  } cases[] = {
      {"workbuddy-projects.json",
       {{"provider", "workbuddy"},
        {"bundle", "WorkBuddy.app"},
        {"project", "corvane"},
        {"root", "/Users/demo/Projects/corvane"},
        {"projectId", "p-1"},
        {"action", "open"},
        {"title", "整理周报"}}},
      {"trae-agent-sidebar.json", siteVerify()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    simdesk::Desktop fresh;
    ASSERT_FALSE(fresh.loadFile(testsupport::scenePath(c.scene), bundleRoot));
    RefusingClicks refusing(fresh.platformFor("agent-courier"));
    json r = c.request;
    r["bundle"] = bundleRoot + "/" + r["bundle"].get<std::string>();
    const auto o = testsupport::runInProcess(
        [&](auto& in, auto& out, auto& err) { return run(refusing, in, out, err); }, r.dump());
    EXPECT_EQ(o.status, kFailed) << o.out;
    EXPECT_EQ(o.err, "客户端控件当前不可点击。");
    EXPECT_EQ(o.out, "");
  }
}

}  // namespace
}  // namespace courier
