// Pressing, clicking and hovering, and the finders of controls and composers.
#include "courier/pointer.h"

#include "courier/tests/desk_fixture.h"
#include "tests/support/case_names.h"

namespace courier {
namespace {

using simdesk::app;
using simdesk::node;
using simdesk::window;

class PointerTest : public DeskTest {
 protected:
  void loadPage(std::vector<simdesk::NodeSpec> content) {
    simdesk::Scene s;
    s.add(testsupport::onePage(app("trae", "cn.trae.app", "TRAE.app"), "corvane - Agent",
                               std::move(content)));
    s.add(app("other", "com.example.other", "Other.app")
              .win(window("Other", "other-win").frame(900, 0, 100, 100)));
    s.front = "trae";
    load(s);
  }
  std::vector<std::string> events() { return desk.log().events(); }
};

struct ClickCase {
  const char* key;  // "" clicks no element
  const char* message;
  bool mouse;   // a mouse down and up were posted at the centre
  int presses;  // AXPress performed on the element
};
void PrintTo(const ClickCase& c, std::ostream* os) {
  *os << c.key;
}

class ClickTest : public PointerTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, ClicksOnlyWhatTheScreenShows) {
  const ClickCase& c = GetParam();
  loadPage({
      node("AXButton", "shown").title("Send").frame(10, 10, 80, 20),
      node("AXButton", "no-enabled").title("Send").frame(10, 40, 80, 20),
      node("AXButton", "disabled").title("Send").enabled(false).frame(10, 70, 80, 20),
      node("AXButton", "flat").title("Send").frame(10, 100, 0, 20),
      node("AXButton", "covered").title("Send").frame(10, 130, 80, 20),
      node("AXLink", "covered-link").title("Open").frame(100, 130, 80, 20),
      node("AXButton", "covered-refusing")
          .title("Send")
          .frame(200, 130, 80, 20)
          .fail(simdesk::Fault::Op::Action, "AXPress"),
      node("AXStaticText", "label").value("Send").frame(10, 160, 80, 20),
      // A popover that lies over the row of covered controls.
      node("AXGroup", "popover").frame(0, 120, 400, 40).kids({node("AXButton", "menu-item")}),
  });
  Client client_ = client("trae", "trae");
  std::optional<Element> target;
  if (*c.key) target = el(c.key);
  std::string centre;
  if (auto at = target ? point(*target) : std::nullopt)
    centre = std::to_string(int(at->x)) + "," + std::to_string(int(at->y));
  desk.clearLog();

  EXPECT_EQ(failure([&] { click(client_, target); }), c.message);
  auto posted = events();
  if (c.mouse) {
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], "mouse 1 " + centre);
    EXPECT_EQ(posted[1], "mouse 2 " + centre);
  } else {
    EXPECT_TRUE(posted.empty());
  }
  if (*c.key) {
    EXPECT_EQ(desk.log().presses(c.key), c.presses);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClickTest,
    ::testing::Values(ClickCase{"shown", "", true, 0}, ClickCase{"no-enabled", "", true, 0},
                      ClickCase{"label", "", true, 0},
                      ClickCase{"disabled", "客户端未显示所需的项目或会话控件。", false, 0},
                      ClickCase{"", "客户端未显示所需的项目或会话控件。", false, 0},
                      ClickCase{"flat", "客户端控件当前不可点击。", false, 0},
                      ClickCase{"covered", "", false, 1},
                      ClickCase{"covered-link", "目标控件已移动，请重试。", false, 0},
                      ClickCase{"covered-refusing", "目标控件已移动，请重试。", false, 1}),
    [](const auto& info) { return testsupport::caseName(info.param.key); });

TEST_F(PointerTest, ClickAndPressRefuseWhenAnotherApplicationIsInFront) {
  loadPage({node("AXButton", "shown").title("Send").frame(10, 10, 80, 20)});
  Client client_ = client("trae", "trae");
  desk.userActivate(pid("other"));
  desk.clearLog();
  EXPECT_EQ(failure([&] { click(client_, el("shown")); }), "客户端焦点已变化，请回到Corvane重试。");
  EXPECT_EQ(failure([&] { pressTrae(client_, el("shown")); }),
            "客户端焦点已变化，请回到Corvane重试。");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(desk.log().presses("shown"), 0);
}

TEST_F(PointerTest, PressTraeReportsARefusedPress) {
  loadPage({node("AXButton", "ok").title("A"),
            node("AXButton", "refusing").title("B").fail(simdesk::Fault::Op::Action, "AXPress")});
  Client client_ = client("trae", "trae");
  EXPECT_EQ(failure([&] { pressTrae(client_, el("ok")); }), "");
  EXPECT_EQ(failure([&] { pressTrae(client_, el("refusing")); }),
            "TRAE Agent 中的会话控件无法打开。");
  EXPECT_EQ(desk.log().presses("ok"), 1);
}

// A TRAE project row: header wrapper holding the title and the add button it shows on hover;
// `titleWidth` sets the title's width.
simdesk::NodeSpec projectRow(const std::string& key, double y, double titleWidth) {
  return node("AXGroup", key)
      .classes({"task-list-group"})
      .kids({node("AXGroup", key + "-header")
                 .classes({"task-list-group-header-wrapper"})
                 .frame(0, y, 260, 28)
                 .on(simdesk::Trigger::Hover, {simdesk::show(key + "-add")})
                 .kids({node("AXImage", key + "-icon")
                            .classes({"task-list-group-title-icon"})
                            .frame(2, y + 4, 16, 16),
                        node("AXGroup", key + "-title")
                            .classes({"task-list-group-title"})
                            .frame(20, y + 4, titleWidth, 20)
                            .kids({node("AXStaticText", key + "-name")
                                       .value("corvane")
                                       .frame(20, y + 4, titleWidth, 20)}),
                        node("AXButton", key + "-add")
                            .desc("新建任务")
                            .frame(236, y + 4, 20, 20)
                            .hide()})});
}

TEST_F(PointerTest, HoverRestsAtMost18PointsIntoTheTitle) {
  loadPage({projectRow("wide", 100, 200), projectRow("narrow", 200, 20)});
  Client client_ = client("trae", "trae");
  desk.clearLog();
  hoverTraeRow(client_, el("wide"));
  hoverTraeRow(client_, el("narrow"));
  EXPECT_EQ(events(), (std::vector<std::string>{"mouse 5 38,114", "mouse 5 30,214"}));
  EXPECT_EQ(desk.pointer(), (platform::Point{30, 214}));
  EXPECT_EQ(desk.log().count("performAction", "wide-title", "AXScrollToVisible"), 0);
}

TEST_F(PointerTest, HoverAsksToScrollARowOutOfViewIntoIt) {
  // Below the visible part of the list: what lies over it there is hit until the client scrolls
  // the row in.
  loadPage({projectRow("row", 700, 200), node("AXGroup", "fold").frame(0, 600, 800, 400)});
  Client client_ = client("trae", "trae");
  desk.clearLog();
  p().runAfter(0.3, [&] {
    desk.set("row-header", "AXPosition", platform::Point{0, 300});
    desk.set("row-title", "AXPosition", platform::Point{20, 304});
    desk.set("row-name", "AXPosition", platform::Point{20, 304});
  });
  hoverTraeRow(client_, el("row"));
  auto log = desk.log();
  EXPECT_EQ(log.count("performAction", "row-title", "AXScrollToVisible"), 1);
  EXPECT_EQ(log.count("setAttribute", "row-title", "AXFocused"), 1);
  EXPECT_EQ(events(), std::vector<std::string>{"mouse 5 38,314"});
  EXPECT_TRUE(desk.shown("row-add"));  // the client showed the row's buttons
}

TEST_F(PointerTest, HoverFailures) {
  loadPage(
      {projectRow("away", 700, 200), node("AXGroup", "fold").frame(0, 600, 800, 400),
       node("AXGroup", "no-title")
           .classes({"task-list-group"})
           .kids({node("AXGroup").classes({"task-list-group-title-icon"}).frame(0, 0, 20, 20)}),
       projectRow("covered", 100, 200), node("AXGroup", "popover").frame(0, 90, 300, 60),
       projectRow("overlaid", 300, 200)});
  Client client_ = client("trae", "trae");
  desk.clearLog();
  const double start = p().now();
  EXPECT_EQ(failure([&] { hoverTraeRow(client_, el("away")); }),
            "TRAE 项目标题被遮挡或已移出可见区域。");
  EXPECT_GE(p().now() - start, 1);
  EXPECT_LT(p().now() - start, 1.3);
  EXPECT_EQ(failure([&] { hoverTraeRow(client_, el("covered")); }),
            "TRAE 项目标题被遮挡或已移出可见区域。");
  EXPECT_EQ(failure([&] { hoverTraeRow(client_, el("no-title")); }), "未找到 TRAE 项目标题。");
  // Something of the header's own lies over the title: only the header itself would do.
  desk.append("overlaid-header", node("AXGroup", "tooltip").frame(20, 304, 200, 20));
  EXPECT_EQ(failure([&] { hoverTraeRow(client_, el("overlaid")); }),
            "TRAE 项目标题被遮挡或已移出可见区域。");
  desk.userActivate(pid("other"));
  EXPECT_EQ(failure([&] { hoverTraeRow(client_, el("covered")); }),
            "客户端焦点已变化，请回到Corvane重试。");
  EXPECT_TRUE(events().empty());
}

// What was read before an act or a slice is not what a search answers from after it: the press
// ends the look, and each pass of a wait after the first looks again, while the first pass of a
// wait reads nothing that the look already holds.
TEST_F(PointerTest, ALookEndsAtTheActAndWithEveryPassAfterTheFirst) {
  loadPage({node("AXButton", "go")
                .title("Go")
                .on(simdesk::Trigger::Press, {simdesk::setAttr("state", "AXTitle", "pressed")}),
            node("AXButton", "state").title("idle")});
  Client client_ = client("trae", "trae");
  auto area = web(client_);
  ASSERT_TRUE(area);
  EXPECT_EQ(firstControl(client_.look, *area, {"idle"}), el("state"));
  pressTrae(client_, el("go"));
  EXPECT_EQ(firstControl(client_.look, *area, {"pressed"}), el("state"));

  desk.clearLog();
  p().runAfter(0.3, [&] { desk.set("state", "AXTitle", "later"); });
  int passes = 0;
  auto shown = waitFor(client_, 2, "the state shown later", [&] {
    ++passes;
    return firstControl(client_.look, *area, {"later"});
  });
  EXPECT_EQ(shown, el("state"));
  ASSERT_GE(passes, 3);
  // The walk stops at the state's button: the area, "go" and "state" each pass but the first.
  EXPECT_EQ(desk.log().reads("state"), passes - 1);
}

TEST_F(PointerTest, ControlTakesTheFirstActionableMatch) {
  loadPage({node("AXStaticText", "text").value("Send"), node("AXGroup", "group").title("Send"),
            node("AXButton", "other").title("Cancel"), node("AXButton", "send").desc("Send"),
            node("AXLink", "later").title("发送")});
  Client client_ = client("trae", "trae");
  auto area = web(client_);
  ASSERT_TRUE(area);
  EXPECT_EQ(firstControl(client_.look, *area, {"发送", "Send"}), el("send"));
  EXPECT_EQ(firstControl(client_.look, *area, {"发送"}), el("later"));
  EXPECT_FALSE(firstControl(client_.look, *area, {"send"}));
}

TEST_F(PointerTest, InputIsTheOnlyEnabledTextArea) {
  loadPage(
      {node("AXGroup", "one")
           .kids({node("AXTextArea", "a1"), node("AXTextField", "field"),
                  node("AXTextArea", "off").enabled(false)}),
       node("AXGroup", "two")
           .kids({node("AXTextArea", "b1"), node("AXTextArea", "b2").set("AXEnabled", "yes")})});
  auto input = [&](const char* root) -> std::optional<Element> {
    Look look;
    InputSearch search = inputIn(look, el(root));
    if (!search.at) return std::nullopt;
    return search.record.entries[*search.at].element;
  };
  EXPECT_EQ(input("one"), el("a1"));
  EXPECT_FALSE(input("two"));
  EXPECT_FALSE(input("off"));
  EXPECT_FALSE(input("field"));
}

TEST_F(PointerTest, BlankTreatsPlaceholdersAsEmpty) {
  struct Case {
    platform::Value value;
    std::string placeholder;  // "" for none
    bool blank;
  } cases[] = {
      {"", "", true},
      {"\u200B\n", "", true},
      {" \uFEFF ", "Ask", true},
      {"Ask", "Ask", true},
      {" Ask ", "Ask", true},
      {"Ask ", "Ask ", false},  // the placeholder itself is not trimmed
      {"发消息或按住空格说话...", "", true},
      {"@调用连接/技能，添加文件", "其他", true},
      {"今天帮你做些什么？@ 添加上下文，/调用技能与指令", "", true},
      {"发消息或创建任务... / 使用技能 @ 添加资料", "", true},
      {"发消息或按住空格说话", "", false},
      {"my draft", "Ask", false},
      {3, "", true},  // a value that is not text holds no user text
  };
  std::vector<simdesk::NodeSpec> content;
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto n = node("AXTextArea", "t" + std::to_string(i)).value(cases[i].value);
    if (!cases[i].placeholder.empty()) n.placeholder(cases[i].placeholder);
    content.push_back(n);
  }
  loadPage(content);
  Look look;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(blank(look, el("t" + std::to_string(i))), cases[i].blank) << i;
}

}  // namespace
}  // namespace courier
