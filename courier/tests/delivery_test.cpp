// Delivering the message: the two ways a composer's text is compared with it, the send action
// next to the composer or Return, WorkBuddy's trailing edit, and the pasteboard lent to the
// paste and put back.
#include "courier/delivery.h"

#include "courier/composer.h"
#include "courier/pointer.h"
#include "courier/tests/desk_fixture.h"

namespace courier {
namespace {

using simdesk::app;
using simdesk::node;
using simdesk::window;
using Events = std::vector<std::string>;
using Items = std::vector<platform::PasteboardItem>;

TEST(BriefText, ComparesParagraphsTheWayWorkBuddysEditorShowsThem) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\r\nb", "a\nb"},
      {"a\r\n\r\nb", "a\n\nb"},
      // The editor shows an empty paragraph as U+200B (or U+FEFF, or both).
      {"a\n\u200B\nb", "a\n\nb"},
      {"a\n\uFEFF\u200B\uFEFF\nb", "a\n\nb"},
      // A paragraph with other text keeps its zero-width characters.
      {"a\n\u200Bx\nb", "a\n\u200Bx\nb"},
      // Line breaks go at both ends, blanks do not.
      {"\n\r\n\u2028a \n\u2029\v\f\u0085", "a "},
      {"\u200B\n\u200B", ""},
      {"  a\tb  ", "  a\tb  "},
      // A lone CR stays inside; a CR at an end is a line break.
      {"a\rb\r", "a\rb"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(workBuddyBriefText(c.in), c.out) << c.in;
}

TEST(PlainText, ComparesWordsWhateverTheWhiteSpaceBetweenThem) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"检查 README\n\n然后  提交", "检查 README 然后 提交"},
      {"\u200B\uFEFF  a\t\tb \r\n c\u00A0\n\u200B", "a b c"},
      {"a\u3000b\u2028c", "a b c"},
      // U+FEFF inside a word is part of it.
      {"a\uFEFFb", "a\uFEFFb"},
      {" \n\t", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plainText(c.in), c.out) << c.in;
}

class DeliveryTest : public DeskTest {
 protected:
  static constexpr const char* kMessage = "检查 README\n\n然后  提交";

  Client clientFor(const std::string& appKey, const std::string& provider,
                   std::optional<std::string> message = kMessage) {
    Client c = client(appKey, provider);
    c.request.action = "create";
    c.request.project = "corvane";
    c.request.message = std::move(message);
    return c;
  }
  Events events() { return desk.log().events(); }
};

// A Qwen page whose composer input sits seven groups deep: its nearest eight ancestry entries
// are the input and the groups g7 up to g1; the web area is the ninth. `nearInput` goes into
// g7, `top` into g1, `outside` into the web area before g1.
struct Nested {
  std::vector<simdesk::NodeSpec> nearInput = {}, top = {}, outside = {};
  std::vector<simdesk::Effect> onPaste = {};
};
simdesk::Scene nestedComposer(Nested n) {
  auto input = node("AXTextArea", "input")
                   .value("")
                   .placeholder("发消息或按住空格说话...")
                   .frame(20, 500, 700, 60);
  if (!n.onPaste.empty()) input.on(simdesk::Trigger::ValueWrite, std::move(n.onPaste));
  // Return sends what the input holds, and the client empties it.
  input.onKey(36, 0, {simdesk::setAttr("input", "AXValue", "").after(0.5)});
  simdesk::NodeSpec inner = node("AXGroup", "g7").frame(10, 480, 780, 110).kids({input});
  for (auto& e : n.nearInput) inner.child(std::move(e));
  for (int depth = 6; depth >= 1; --depth)
    inner = node("AXGroup", "g" + std::to_string(depth)).frame(0, 400, 800, 200).kids({inner});
  for (auto& e : n.top) inner.child(std::move(e));
  auto area = node("AXWebArea", "web").frame(0, 0, 800, 600);
  for (auto& e : n.outside) area.child(std::move(e));
  area.child(std::move(inner));
  area.child(node("AXTextField", "search").value("").frame(20, 20, 200, 24));
  simdesk::Scene s;
  s.add(app("qwen", "com.alibaba.tongyi", "千问.app")
            .win(window("千问", "win").frame(0, 0, 800, 600).kids({area})));
  s.add(app("other", "com.example.other", "Other.app")
            .win(window("Other", "other-win").frame(900, 0, 100, 100)));
  s.front = "qwen";
  return s;
}

// A button that sends what the input holds when pressed: the client empties the input.
simdesk::NodeSpec sending(simdesk::NodeSpec button) {
  button.on(simdesk::Trigger::Press, {simdesk::setAttr("input", "AXValue", "").after(0.5)});
  return button;
}
simdesk::NodeSpec farSend() {
  return sending(node("AXButton", "far").title("发送").frame(700, 10, 60, 24));
}
simdesk::NodeSpec nearButton(const std::string& key) {
  return sending(node("AXButton", key).frame(740, 560, 28, 28));
}

// The scene is built by the case that runs it, not for every case at the program's start.
struct ReturnCase {
  const char* name;
  simdesk::Scene (*scene)();
  const char* clicked;  // the button clicked, or "" when Return is the send action
  const char* message;  // the failure, or ""
};
void PrintTo(const ReturnCase& c, std::ostream* os) {
  *os << c.name;
}

class SendAction : public DeliveryTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(SendAction, ClicksTheComposersSendButtonElseReturnsIntoTheFocusedInput) {
  const ReturnCase& c = GetParam();
  load(c.scene());
  Client qwen = clientFor("qwen", "qianwen");
  const Events typed = join({clickOn("input"), stroke(9, "0x100000", pid("qwen"))});
  desk.clearLog();
  const double start = p().now();

  EXPECT_EQ(failure([&] { send(qwen); }), c.message);
  if (*c.clicked) {
    EXPECT_EQ(events(), join({typed, clickOn(c.clicked)}));
    EXPECT_TRUE(qwen.submitted);
  } else if (!*c.message) {
    // Return only after the 1.5 s search for a button has ended.
    EXPECT_EQ(events(), join({typed, stroke(36, "0x0", pid("qwen"))}));
    EXPECT_GE(p().now() - start, 1.5);
    EXPECT_TRUE(qwen.submitted);
  } else {
    EXPECT_EQ(events(), typed);
    EXPECT_FALSE(qwen.submitted);
  }
  // Sent, the message has left the input; else it stays there as a draft.
  const bool sent = qwen.submitted;
  EXPECT_EQ(desk.attribute("input", "AXValue"), platform::Value(sent ? "" : kMessage));
}

INSTANTIATE_TEST_SUITE_P(
    Qwen, SendAction,
    ::testing::Values(
        ReturnCase{
            "LabelledButtonUnderTheEighthEntry",
            [] {
              return nestedComposer(
                  {.top = {sending(node("AXButton", "top").title("发送").frame(740, 420, 28, 28))},
                   .outside = {farSend()}});
            },
            "top", ""},
        ReturnCase{"SendButtonOnlyUnderTheNinthEntry",
                   [] { return nestedComposer({.outside = {farSend()}}); }, "", ""},
        ReturnCase{
            "ButtonByDescription",
            [] { return nestedComposer({.nearInput = {nearButton("send").desc("Send message")}}); },
            "send", ""},
        ReturnCase{"ButtonByClassAlone",
                   [] {
                     return nestedComposer(
                         {.nearInput = {nearButton("icon").classes({"x", "sendButtonLg"})}});
                   },
                   "icon", ""},
        ReturnCase{"ButtonByClassPart",
                   [] {
                     return nestedComposer(
                         {.nearInput = {nearButton("icon").classes({"chat-send-button"})}});
                   },
                   "icon", ""},
        ReturnCase{"ClassesThatOnlyLookLikeIt",
                   [] {
                     return nestedComposer({.nearInput = {nearButton("icon").classes(
                                                {"mySendButton", "send", "sendbutton"})}});
                   },
                   "", ""},
        ReturnCase{
            "LabelThatOnlyLooksLikeIt",
            [] { return nestedComposer({.nearInput = {nearButton("icon").title("Send ")}}); }, "",
            ""},
        ReturnCase{"DisabledButton",
                   [] {
                     return nestedComposer(
                         {.nearInput = {nearButton("send").title("发送").enabled(false)}});
                   },
                   "", ""},
        ReturnCase{"StaticTextLabelledSend",
                   [] {
                     return nestedComposer(
                         {.nearInput = {
                              node("AXStaticText", "send").value("发送").frame(740, 560, 28, 28)}});
                   },
                   "", ""},
        // The input lost focus after the paste: no Return into whatever has it now.
        ReturnCase{
            "InputThatLostFocus",
            [] { return nestedComposer({.onPaste = {simdesk::focus("search").after(0.5)}}); }, "",
            "客户端输入框焦点已变化，已保留草稿。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeliveryTest, RequestWithoutMessageTouchesNothing) {
  load(nestedComposer({.nearInput = {nearButton("send").title("发送")}}));
  Client qwen = clientFor("qwen", "qianwen", std::nullopt);
  desk.clearLog();
  EXPECT_EQ(failure([&] { send(qwen); }), "新会话输入框未就绪或已有草稿。");
  EXPECT_EQ(events(), Events{});
  EXPECT_EQ(desk.log().requests(), 0);
}

TEST_F(DeliveryTest, ComposerWithTextIsNeverTypedInto) {
  load(nestedComposer({.nearInput = {nearButton("send").title("发送")}}));
  desk.set("input", "AXValue", "我还没写完的想法");
  Client qwen = clientFor("qwen", "qianwen");
  desk.clearLog();
  EXPECT_EQ(failure([&] { send(qwen); }), "新会话输入框未就绪或已有草稿。");
  EXPECT_EQ(events(), Events{});
  EXPECT_EQ(desk.log().count("writePasteboard") + desk.log().count("clearPasteboard"), 0);
  EXPECT_EQ(desk.attribute("input", "AXValue"), platform::Value("我还没写完的想法"));
}

}  // namespace
}  // namespace courier
