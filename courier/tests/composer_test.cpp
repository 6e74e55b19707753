// Opening a new, empty session bound to the project: Qwen's local mode, WorkBuddy's and Qwen's
// project picker, TRAE's new-task button.
#include "courier/composer.h"

#include "courier/pointer.h"
#include "courier/tests/desk_fixture.h"

namespace courier {
namespace {

using Events = std::vector<std::string>;

class ComposerTest : public DeskTest {
 protected:
  Client qwen(const std::string& project = "corvane") {
    Client c = client("qwen", "qianwen");
    c.request.project = project;
    c.request.action = "create";
    return c;
  }
  bool localOn() { return desk.attribute("qw-local", "AXValue") == platform::Value(1); }
  // Every request the tool made went to the requested copy of the client.
  void expectOtherCopyUntouched() {
    const auto copy = pid("qwen-copy");
    for (const auto& e : testsupport::actionsBy(desk.log(), "agent-courier"))
      EXPECT_NE(e.pid, copy) << e.op << " " << e.key;
  }
};

TEST_F(ComposerTest, QwenLocalSwitchesProductThenTurnsTheLocalModeOn) {
  loadScene("qwen-local.json");
  Client c = qwen();
  const Events productClick = clickOn("qw-product-go");
  desk.clearLog();
  const double start = p().now();
  EXPECT_EQ(failure([&] { qwenLocal(c); }), "");
  EXPECT_TRUE(localOn());
  // The Go! page comes 0.4 s after the switch: the wait polled until it was there.
  EXPECT_GE(p().now() - start, 0.4);
  EXPECT_EQ(desk.log().events(), join({productClick, clickOn("qw-local")}));
  expectOtherCopyUntouched();
}

TEST_F(ComposerTest, QwenAlreadyInLocalModeIsLeftAlone) {
  loadScene("qwen-local.json");
  Client c = qwen();
  qwenLocal(c);
  desk.clearLog();
  EXPECT_EQ(failure([&] { qwenLocal(c); }), "");
  EXPECT_EQ(desk.log().events(), Events{});
  EXPECT_EQ(desk.log().count("press"), 0);
}

struct QwenFault {
  const char* name;
  std::function<void(simdesk::Desktop&, platform::Platform&)> edit;
  const char* message;
};
void PrintTo(const QwenFault& f, std::ostream* os) {
  *os << f.name;
}

class QwenLocalFault : public ComposerTest, public ::testing::WithParamInterface<QwenFault> {};

TEST_P(QwenLocalFault, FailsWithItsMessage) {
  loadScene("qwen-local.json");
  GetParam().edit(desk, p());
  desk.clearLog();
  Client c = qwen();
  EXPECT_EQ(failure([&] { qwenLocal(c); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Qwen, QwenLocalFault,
    ::testing::Values(
        // No product switch at all: nothing to click.
        QwenFault{"no-switch",
                  [](simdesk::Desktop& d, platform::Platform&) { d.remove("qw-product-go"); },
                  "客户端未显示所需的项目或会话控件。"},
        // The switch does nothing: no local mode control within 4 s.
        QwenFault{"switch-ignored",
                  [](simdesk::Desktop& d, platform::Platform&) {
                    d.remove("qw-product-go");
                    d.append("qw-products", simdesk::node("AXRadioButton", "qw-product-go")
                                                .title("千问Go!")
                                                .frame(590, 50, 100, 28));
                  },
                  "千问 Go! 的本地模式未就绪。"},
        // The check box is pressed but stays off.
        QwenFault{
            "stays-off",
            [](simdesk::Desktop& d, platform::Platform&) {
              // The Go! page shows a check box that turns itself off again.
              d.remove("qw-product-go");
              auto stubborn = simdesk::node("AXCheckBox", "qw-local")
                                  .title("本地")
                                  .value(false)
                                  .frame(52, 142, 80, 24)
                                  .on(simdesk::Trigger::Press,
                                      {simdesk::setAttr("self", "AXValue", false).after(0.1)});
              d.append(
                  "qw-products",
                  simdesk::node("AXRadioButton", "qw-product-go")
                      .title("千问 Go!")
                      .frame(590, 50, 100, 28)
                      .on(simdesk::Trigger::Press, {simdesk::call([stubborn](simdesk::Context& c) {
                            c.desk.fill("qw-body", {stubborn});
                            c.desk.fail("qw-local", {simdesk::Fault::Op::Read, "AXValue"});
                          })}));
            },
            "未进入千问本地模式。"}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

class TraeComposerTest : public ComposerTest {
 protected:
  Client trae() {
    Client c = client("trae", "trae");
    c.request.project = "corvane";
    c.request.projectId = "p-corvane";
    c.request.root = "/Users/mei/Projects/corvane";
    c.request.action = "create";
    return c;
  }
  std::vector<std::string> moves() {
    std::vector<std::string> out;
    for (const auto& e : desk.log().events())
      if (e.starts_with("mouse 5 ")) out.push_back(e);
    return out;
  }
};

TEST_F(TraeComposerTest, HoversTheRowToRevealItsNewTaskButtonAndConfirmsTheNewSession) {
  loadScene("trae-new-task.json");
  Client c = trae();
  desk.clearLog();
  EXPECT_EQ(failure([&] { prepare(c); }), "");
  // One hover near the title's left end (18 points in), one press of the revealed button.
  EXPECT_EQ(moves(), std::vector<std::string>{"mouse 5 50,70"});
  EXPECT_EQ(desk.log().pressed(), std::vector<std::string>{"trae-row-corvane-new"});
  EXPECT_TRUE(desk.shown("trae-new-panel"));
  // Nothing typed, nothing clicked on the page of the copy elsewhere.
  EXPECT_EQ(desk.log().count("postKey"), 0);
}

struct TraeStop {
  const char* name;
  Change change;
  const char* message;
  int hovers;  // mouse moves posted
};
void PrintTo(const TraeStop& s, std::ostream* os) {
  *os << s.name;
}

class TraeComposerStop : public TraeComposerTest, public ::testing::WithParamInterface<TraeStop> {};

TEST_P(TraeComposerStop, StopsWithoutOpeningAnotherProjectsSession) {
  const TraeStop& s = GetParam();
  loadScene("trae-new-task.json", s.change);
  Client c = trae();
  desk.clearLog();
  EXPECT_EQ(failure([&] { prepare(c); }), s.message);
  EXPECT_EQ(int(moves().size()), s.hovers);
  EXPECT_EQ(desk.log().count("postKey"), 0);
  EXPECT_FALSE(desk.find("trae-new-input") &&
               desk.attribute("trae-new-input", "AXValue") != platform::Value(""));
}

const char* kNoPlus = "悬停后仍未找到「corvane」项目行的会话加号。";

INSTANTIATE_TEST_SUITE_P(
    Trae, TraeComposerStop,
    ::testing::Values(
        TraeStop{"DraftInTheComposer",
                 changing("trae-input", [](simdesk::NodeSpec& n) { n.value("接着上次的思路"); }),
                 "客户端有未发送的草稿，请先保存草稿。", 0},
        // Two buttons qualify: neither is taken, through both hovers and the last look.
        TraeStop{"TwoNewTaskButtons",
                 changing("trae-row-corvane-header",
                          [](simdesk::NodeSpec& n) {
                            n.child(simdesk::node("AXButton", "trae-row-corvane-add")
                                        .desc("Add task")
                                        .frame(190, 60, 20, 20)
                                        .hide());
                            n.on(simdesk::Trigger::Hover, {simdesk::show("trae-row-corvane-add")});
                          }),
                 kNoPlus, 2},
        TraeStop{"DisabledNewTaskButton",
                 changing("trae-row-corvane-new", [](simdesk::NodeSpec& n) { n.enabled(false); }),
                 kNoPlus, 2},
        // The title is covered on both attempts: the second hover's failure ends it.
        TraeStop{"TitleCovered",
                 changing("trae-sidebar",
                          [](simdesk::NodeSpec& n) {
                            n.child(simdesk::node("AXGroup", "trae-toast").frame(0, 50, 272, 40));
                          }),
                 "TRAE 项目标题被遮挡或已移出可见区域。", 0},
        // The button opens a session whose workspace selector shows another project.
        TraeStop{"NewSessionOfAnotherProject",
                 [](simdesk::Scene& s) {
                   auto* button = testsupport::findNode(s, "trae-row-corvane-new");
                   button->reactions.clear();
                   button->on(simdesk::Trigger::Press,
                              {simdesk::fill("trae-main", "new-session-notes")});
                 },
                 "尚未确认 TRAE 新会话选中了「corvane」，已停止发送。", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace courier
