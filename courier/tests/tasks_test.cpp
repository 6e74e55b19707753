// Reading a project's session rows in the three sidebars, and TRAE's expansion of a folded
// project.
#include "courier/tasks.h"

#include "courier/tests/desk_fixture.h"
#include "tests/support/case_names.h"

namespace courier {
namespace {

using simdesk::node;
using Row = std::pair<std::string, std::string>;  // id, title
using Rows = std::vector<Row>;

class TasksTest : public DeskTest {
 protected:
  Client of(const std::string& appKey, const std::string& provider) {
    Client c = client(appKey, provider);
    // The page's elements are gated until the courier asks for them.
    platform::setAttribute(p().applicationElement(pid(appKey)), "AXManualAccessibility", true);
    return c;
  }
  static Rows rows(const std::vector<TaskRow>& list) {
    Rows out;
    for (const auto& row : list) out.emplace_back(row.id, row.title);
    return out;
  }
  // Presses and writes of the courier.
  int64_t actions() {
    const simdesk::Log log = desk.log();
    return log.count("performAction") + log.count("setAttribute", {}, "AXFocused");
  }
};

struct RowsCase {
  const char* scene;
  const char* app;
  const char* provider;
  const char* scope;
  Rows rows;
  const char* firstElement;  // the key of the first row's element
};

class RowsOfScope : public TasksTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(RowsOfScope, AreReadInPageOrderWithoutActing) {
  const RowsCase& c = GetParam();
  loadScene(c.scene);
  Client client_ = of(c.app, c.provider);
  desk.clearLog();
  auto list = tasks(client_, el(c.scope));
  EXPECT_EQ(rows(list), c.rows);
  if (!list.empty()) {
    EXPECT_EQ(list.front().element, el(c.firstElement));
  }
  EXPECT_EQ(actions(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowsOfScope,
    ::testing::Values(
        // TRAE: the "taskItem" rows shown, titled by their text container; rows without an
        // identifier go by their title; pages not loaded yet are not there.
        RowsCase{"trae-agent-sidebar.json",
                 "trae",
                 "trae",
                 "trae-group-site",
                 {{"task-3f9a01", "修复首页样式"},
                  {"task-3f9a02", "迁移到 Vite"},
                  {"未命名任务", "未命名任务"},
                  {"未命名任务", "未命名任务"},
                  {"task-3f9a05", "补充部署文档"}},
                 "trae-group-site-task-1"},
        RowsCase{"trae-agent-sidebar.json", "trae", "trae", "trae-group-corvane", {}, ""},
        // WorkBuddy: the project's own button comes first, then its buttons and links.
        RowsCase{"workbuddy-projects.json",
                 "workbuddy",
                 "workbuddy",
                 "wb-project-corvane",
                 {{"corvane", "corvane"},
                  {"task-8d1e01", "同步 Corvane 项目"},
                  {"task-8d1e02", "整理周报"},
                  {"修复登录", "修复登录"},
                  {"task-8d1e04", "复盘"},
                  {"task-8d1e04", "复盘"}},
                 "wb-project-corvane"},
        // Qwen: the sessions follow the project's item; a next item means it is folded; the
        // last project of the list holds them itself.
        RowsCase{
            "qwen-projects.json",
            "qwen",
            "qianwen",
            "qw-project-corvane",
            {{"sess-31a0", "同步 Corvane 项目"}, {"sess-31a1", "写周报"}, {"新对话", "新对话"}},
            "qw-task-sync"},
        RowsCase{"qwen-projects.json", "qwen", "qianwen", "qw-project-notes", {}, ""},
        RowsCase{"qwen-projects.json",
                 "qwen",
                 "qianwen",
                 "qw-project-archive",
                 {{"archive", "archive"}, {"sess-9000", "归档会话"}},
                 "qw-project-archive"}),
    [](const auto& info) {
      return testsupport::caseName(std::string(info.param.scene) + " " + info.param.scope);
    });

TEST_F(TasksTest, TraeRowsAreTitledByTheFirstTextContainerOnly) {
  simdesk::Scene s;
  auto row = [](const char* key, std::vector<simdesk::NodeSpec> kids) {
    return node("AXGroup", key).classes({"taskItem"}).domId(std::string("id-") + key).kids(kids);
  };
  s.add(testsupport::onePage(
      simdesk::app("trae", "cn.trae.app", "TRAE.app").chrome(), "corvane - Agent",
      {node("AXGroup", "group")
           .kids({
               row("plain", {node("AXGroup")
                                 .classes({"taskTextContent-wrap"})
                                 .kids({node("AXStaticText").value("有标题")})}),
               row("no-text", {node("AXGroup")
                                   .classes({"taskTextContent"})
                                   .kids({node("AXImage").desc("图标")})}),
               row("empty-first", {node("AXGroup").classes({"taskTextContent"}),
                                   node("AXGroup")
                                       .classes({"taskTextContent"})
                                       .kids({node("AXStaticText").value("第二个")})}),
               // Look-alike classes are no rows.
               node("AXGroup", "wrapper")
                   .classes({"taskItemWrapper"})
                   .kids({node("AXGroup")
                              .classes({"taskTextContent"})
                              .kids({node("AXStaticText").value("外壳")})}),
               row("described", {node("AXGroup")
                                     .classes({"taskTextContent"})
                                     .kids({node("AXStaticText").desc("只有描述")})}),
           })}));
  load(s);
  Client c = of("trae", "trae");
  EXPECT_EQ(rows(tasks(c, el("group"))),
            (Rows{{"id-plain", "有标题"}, {"id-described", "只有描述"}}));
}

TEST_F(TasksTest, ShownRowsAreReturnedWithoutExpanding) {
  loadScene("trae-agent-sidebar.json");
  Client c = of("trae", "trae");
  desk.clearLog();
  const double start = p().now();
  EXPECT_EQ(traeTasks(c, el("trae-group-notes")).size(), 2u);
  EXPECT_EQ(actions(), 0);
  EXPECT_EQ(p().now(), start);
}

TEST_F(TasksTest, FoldedTraeProjectIsExpandedFromItsFocusedTitle) {
  loadScene("trae-agent-sidebar.json");
  Client c = of("trae", "trae");
  desk.clearLog();
  EXPECT_EQ(rows(traeTasks(c, el("trae-group-corvane"))),
            (Rows{{"task-5e2d01", "接入 Corvane 简报"}, {"task-5e2d02", "整理周报"}}));
  const simdesk::Log log = desk.log();
  EXPECT_EQ(log.count("setAttribute", "trae-group-corvane-title", "AXFocused"), 1);
  EXPECT_EQ(log.pressed(), std::vector<std::string>{"trae-group-corvane-expand"});
  EXPECT_EQ(actions(), 2);
}

TEST_F(TasksTest, ProjectThatShowsNoRowsGivesTheEmptyListAfterAboutFiveSeconds) {
  loadScene("trae-agent-sidebar.json");
  desk.remove("trae-group-corvane-expand");
  Client c = of("trae", "trae");
  const double start = p().now();
  EXPECT_TRUE(traeTasks(c, el("trae-group-corvane")).empty());
  // One second for the expand control, then four for rows, each to the slice.
  EXPECT_GE(p().now() - start, 5);
  EXPECT_LT(p().now() - start, 5 + 2 * kSlice);
  EXPECT_EQ(desk.log().count("performAction"), 0);
}

TEST_F(TasksTest, RefusedExpandPressEndsTheListing) {
  loadScene("trae-agent-sidebar.json");
  Client c = of("trae", "trae");
  simdesk::Scene other;
  other.add(simdesk::app("notes", "com.example.notes", "Notes.app")
                .win(simdesk::window("Notes", "notes-win").frame(0, 0, 100, 100)));
  load(other);
  desk.userActivate(pid("notes"));
  EXPECT_EQ(failure([&] { traeTasks(c, el("trae-group-corvane")); }),
            "客户端焦点已变化，请回到Corvane重试。");
  EXPECT_EQ(desk.log().count("performAction"), 0);
}

TEST_F(TasksTest, FoldedQwenProjectIsNotClickedByTheListing) {
  loadScene("qwen-projects.json");
  Client c = of("qwen", "qianwen");
  const double start = p().now();
  EXPECT_TRUE(traeTasks(c, el("qw-project-notes")).empty());
  EXPECT_GE(p().now() - start, 5);
  EXPECT_EQ(desk.log().count("postMouse") + desk.log().count("performAction"), 0);
  EXPECT_FALSE(desk.shown("qw-project-notes-tasks"));
}

}  // namespace
}  // namespace courier
