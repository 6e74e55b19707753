// Opening a session: which row the request names, the click on it in WorkBuddy and Qwen (after
// unfolding a Qwen project), and TRAE's paging, press and selection check.
#include "courier/session.h"

#include "courier/tests/desk_fixture.h"
#include "tests/support/case_names.h"

namespace courier {
namespace {

using testsupport::Keys;
using Opt = std::optional<std::string>;

constexpr const char* kNoRow = "未在所选项目下定位到这条会话，请刷新已有会话列表。";
constexpr const char* kNotUnique = "无法唯一定位绑定的 TRAE 会话，请核对会话名称和所属项目。";
constexpr const char* kNotSelected = "未能确认 TRAE Agent 已切换到绑定的会话。";

// Rows whose elements are told apart by their number.
std::vector<TaskRow> someRows() {
  std::vector<TaskRow> rows;
  const std::pair<const char*, const char*> list[] = {
      {"a", "周报"}, {"b", "周报"}, {"c", "修复"}, {"c", "重构"}, {"修复", "修复"}};
  uint64_t n = 0;
  for (const auto& [id, title] : list) rows.push_back({id, title, Element{nullptr, 1, ++n}});
  return rows;
}

struct ChoiceCase {
  Opt external, title;
  std::optional<uint64_t> findRow;  // the number of the row findRow gives
  std::vector<uint64_t> matches;    // the numbers matches gives
};

class RowChoice : public DeskTest {};

TEST_F(RowChoice, ByIdentifierThenTitleAndOnlyWhenSingle) {
  const ChoiceCase cases[] = {
      {"a", std::nullopt, 1, {1}},
      // An identifier that names no row: findRow falls back to the title, matches to the
      // titles that equal the identifier.
      {"x", "重构", 4, {}},
      {"重构", std::nullopt, std::nullopt, {4}},
      // An identifier that names two rows falls back to the title...
      {"c", "重构", 4, {3, 4}},
      // ...and a title that names two rows gives none.
      {"c", "周报", std::nullopt, {3, 4}},
      {std::nullopt, "周报", std::nullopt, {}},
      {std::nullopt, "修复", std::nullopt, {}},
      {"修复", std::nullopt, 5, {5}},
      {std::nullopt, std::nullopt, std::nullopt, {}},
      {"A", "Reading list", std::nullopt, {}},
  };
  const auto rows = someRows();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.external.value_or("-") + " / " + c.title.value_or("-"));
    Request r;
    r.external = c.external;
    r.title = c.title;
    Client client{r, {}, p()};
    auto row = findRow(client, rows);
    EXPECT_EQ(row ? std::optional<uint64_t>(row->id) : std::nullopt, c.findRow);
    std::vector<uint64_t> named;
    for (const auto& e : matches(client, rows)) named.push_back(e.id);
    EXPECT_EQ(named, c.matches);
  }
}

class SessionTest : public DeskTest {
 protected:
  Client opening(const std::string& appKey, const std::string& provider, const std::string& project,
                 Opt external, Opt title = std::nullopt, const std::string& action = "open") {
    Client c = client(appKey, provider);
    c.request.project = project;
    c.request.root = "/Users/demo/Projects/" + project;
    c.request.projectId = "p-" + project;
    c.request.action = action;
    c.request.external = std::move(external);
    c.request.title = std::move(title);
    platform::setAttribute(p().applicationElement(pid(appKey)), "AXManualAccessibility", true);
    return c;
  }
  std::string open(Client& c) {
    return failure([&] { openTask(c); });
  }
  Keys pressed() { return desk.log().pressed(); }
  bool selected(const std::string& key) {
    auto classes = desk.attribute(key, "AXDOMClassList");
    return classes == platform::Value(platform::Value::List{"taskItem", "taskItemSelected"});
  }
};

TEST_F(SessionTest, WorkBuddyRowIsClickedWhereItIsShown) {
  loadScene("workbuddy-projects.json");
  struct Case {
    Opt external, title;
    std::string hit;  // what the click landed on
  } cases[] = {
      {"task-8d1e02", std::nullopt, "wb-task-weekly-text"},
      // Rows without an identifier go by their title; a shared identifier falls back to it.
      {"修复登录", std::nullopt, "wb-task-login-text"},
      {"task-8d1e04", "整理周报", "wb-task-weekly-text"},
  };
  for (const auto& c : cases) {
    desk.clearLog();
    Client client_ = opening("workbuddy", "workbuddy", "notes", c.external, c.title);
    client_.request.project = "corvane";
    client_.request.root = "/Users/demo/Projects/corvane";
    EXPECT_EQ(open(client_), "");
    EXPECT_EQ(clicked(), Keys{c.hit});
    EXPECT_EQ(pressed(), Keys{});
  }
}

TEST_F(SessionTest, RowNotInTheProjectFailsAtOnceAndClicksNothing) {
  loadScene("workbuddy-projects.json");
  // The old project's row and a row of the same identifier outside the projects section.
  for (Opt external : {Opt("task-4410aa"), Opt("task-8d1e04"), Opt()}) {
    Client c = opening("workbuddy", "workbuddy", "notes", external);
    desk.clearLog();
    const double start = p().now();
    EXPECT_EQ(open(c), kNoRow);
    EXPECT_EQ(p().now(), start);
    EXPECT_EQ(clicked(), Keys{});
  }
}

TEST_F(SessionTest, FoldedQwenProjectIsUnfoldedByItsButtonFirst) {
  loadScene("qwen-projects.json");
  Client c = opening("qwen", "qianwen", "notes", "sess-52b1");
  EXPECT_EQ(open(c), "");
  // Local mode is on already: the project's button, then the row, and nothing else.
  EXPECT_EQ(clicked(), (Keys{"qw-project-notes", "qw-task-quotes"}));
  EXPECT_EQ(pressed(), Keys{});
  desk.advance(1);
  EXPECT_EQ(desk.attribute("qw-chat-user", "AXValue"),
            platform::Value("摘抄 [corvane:brief-task-quotes]"));
}

TEST_F(SessionTest, QwenSessionNamedByNothingWaitsFourSecondsAfterUnfolding) {
  loadScene("qwen-projects.json");
  Client c = opening("qwen", "qianwen", "notes", std::nullopt);
  const double start = p().now();
  EXPECT_EQ(open(c), kNoRow);
  EXPECT_GE(p().now() - start, 4);
  EXPECT_LT(p().now() - start, 4 + 2 * kSlice);
  EXPECT_EQ(clicked(), Keys{"qw-project-notes"});
}

TEST_F(SessionTest, ShownQwenRowIsClickedWithoutUnfolding) {
  loadScene("qwen-projects.json");
  Client c = opening("qwen", "qianwen", "corvane", std::nullopt, "写周报");
  EXPECT_EQ(open(c), "");
  EXPECT_EQ(clicked(), Keys{"qw-task-report"});
}

TEST_F(SessionTest, TraeVerifyExpandsTheProjectAndClicksTheRow) {
  loadScene("trae-agent-sidebar.json");
  Client c = opening("trae", "trae", "corvane", "task-5e2d02", std::nullopt, "verify");
  c.request.root = "/Users/demo/Projects/corvane";
  EXPECT_EQ(open(c), "");
  // The details of both same-name projects were read on the way (allowed for "verify").
  EXPECT_EQ(pressed(), Keys{"trae-group-corvane-expand"});
  EXPECT_EQ(clicked().back(), "trae-group-corvane-task-2-title");
}

TEST_F(SessionTest, TraeSessionOnALaterPageIsLoadedPressedAndSelected) {
  loadScene("trae-agent-sidebar.json");
  Client c = opening("trae", "trae", "corvane-site", "task-3f9a08");
  EXPECT_EQ(open(c), "");
  EXPECT_EQ(pressed(), (Keys{"trae-group-site-load-more", "trae-group-site-load-more",
                             "trae-group-site-task-8"}));
  EXPECT_TRUE(selected("trae-group-site-task-8"));
  EXPECT_FALSE(selected("trae-group-notes-task-1"));
  EXPECT_EQ(clicked(), Keys{});
}

struct TraeOpenCase {
  const char* name;
  Opt external, title;
  Change change;
  std::string outcome;
  Keys pressed;
};
void PrintTo(const TraeOpenCase& c, std::ostream* os) {
  *os << c.name;
}

class TraeOpen : public SessionTest, public ::testing::WithParamInterface<TraeOpenCase> {};

TEST_P(TraeOpen, NamesTheSessionByItsIdentifierAlone) {
  const TraeOpenCase& c = GetParam();
  loadScene(
      "trae-agent-sidebar.json", c.change ? c.change : [](simdesk::Scene&) {});
  Client client_ = opening("trae", "trae", "corvane-site", c.external, c.title);
  EXPECT_EQ(open(client_), c.outcome);
  EXPECT_EQ(pressed(), c.pressed);
  EXPECT_EQ(clicked(), Keys{});
}

const std::string kMore = "trae-group-site-load-more";

INSTANTIATE_TEST_SUITE_P(
    Cases, TraeOpen,
    ::testing::Values(
        TraeOpenCase{"ShownRow", "task-3f9a02", std::nullopt, {}, "", {"trae-group-site-task-2"}},
        TraeOpenCase{"ByTitle", "补充部署文档", std::nullopt, {}, "", {"trae-group-site-task-5"}},
        // The title plays no part: every page is loaded, then no row is named.
        TraeOpenCase{"TitleOnly", "x", "修复首页样式", {}, kNotUnique, {kMore, kMore}},
        TraeOpenCase{"Nowhere", "task-000000", std::nullopt, {}, kNotUnique, {kMore, kMore}},
        // Two rows of one name are never pressed.
        TraeOpenCase{"Twice", "未命名任务", std::nullopt, {}, kNotUnique, {}},
        TraeOpenCase{"NoIdentifier", std::nullopt, "修复首页样式", {}, kNotUnique, {kMore, kMore}},
        // A load-more press after which the list does not grow ends the paging.
        TraeOpenCase{"ListStopsGrowing",
                     "task-3f9a08",
                     std::nullopt,
                     changing(kMore, [](simdesk::NodeSpec& b) { b.reactions.clear(); }),
                     kNotUnique,
                     {kMore}},
        // The group shows no rows at first, only its load-more control: it is pressed.
        TraeOpenCase{"OnlyTheLoadMoreControlShown",
                     "task-3f9a08",
                     std::nullopt,
                     [](simdesk::Scene& s) {
                       for (int row = 1; row <= 5; ++row)
                         changing("trae-group-site-task-" + std::to_string(row),
                                  [](simdesk::NodeSpec& n) { n.hidden = true; })(s);
                     },
                     "",
                     {kMore, kMore, "trae-group-site-task-8"}},
        TraeOpenCase{"NeverSelected",
                     "task-3f9a01",
                     std::nullopt,
                     // TRAE takes the press and shows nothing.
                     changing("trae-group-site-task-1",
                              [](simdesk::NodeSpec& row) {
                                row.reactions.clear();
                                row.on(simdesk::Trigger::Press, {});
                              }),
                     kNotSelected,
                     {"trae-group-site-task-1"}}),
    testsupport::NamedBy<&TraeOpenCase::name>());

}  // namespace
}  // namespace courier
