// Finding the project's scope in the sidebars of TRAE, WorkBuddy and Qwen: by name alone, by the
// folder or identifier the same-name candidates carry, and in TRAE by each candidate's details
// dialog, which is always closed again.
#include "courier/scope.h"

#include <filesystem>

#include "courier/tests/desk_fixture.h"
#include "tests/support/case_names.h"

namespace courier {
namespace {

namespace fs = std::filesystem;
using testsupport::Keys;

constexpr const char* kNotFound = "未在客户端侧栏找到当前项目。";
constexpr const char* kNoDetails = "TRAE 未显示项目详情，无法区分同名项目。";

class ScopeTest : public DeskTest {
 protected:
  Client request(const std::string& appKey, const std::string& provider, const std::string& project,
                 const std::string& root, const std::string& projectId = "p-0",
                 const std::string& action = "list") {
    Client c = client(appKey, provider);
    c.request.project = project;
    c.request.root = root;
    c.request.projectId = projectId;
    c.request.action = action;
    return c;
  }
  Client trae(const std::string& project, const std::string& root,
              const std::string& projectId = "p-0", const std::string& action = "list") {
    return request("trae", "trae", project, root, projectId, action);
  }
  // The key of the scope found, or the failure message.
  std::string outcome(Client& c) {
    std::string key;
    std::string message = failure([&] { key = keyOf(namedScope(c)); });
    return message.empty() ? key : message;
  }
  std::string keyOf(const Element& e) {
    const simdesk::Log log = desk.log();
    for (const auto& entry : log.entries())
      if (entry.node == e.id && entry.pid == e.pid && !entry.key.empty()) return entry.key;
    return "?";
  }
  // The TRAE sidebar scene, changed before it is loaded, beside an application to switch to.
  void loadTrae(const Change& change = {}) {
    loadScene("trae-agent-sidebar.json", [&](simdesk::Scene& s) {
      if (change) change(s);
      s.add(simdesk::app("notes", "com.example.notes", "Notes.app")
                .win(simdesk::window("Notes", "notes-win").frame(1500, 0, 300, 200)));
    });
  }
  int64_t keysPosted() { return desk.log().count("postKey"); }
  bool anyDetailsOpen() {
    for (const char* group :
         {"site", "corvane-work", "notes", "corvane", "docs-a", "docs-b", "api-a", "api-b"})
      if (desk.shown(std::string("details-trae-group-") + group)) return true;
    return false;
  }
};

struct TraeCase {
  const char* project;
  const char* root;
  const char* projectId;
  const char* action;
  std::string outcome;  // the scope's key, or the message
  Keys detailsOpened;   // the groups whose details were read, in order
};

class TraeScopes : public ScopeTest, public ::testing::WithParamInterface<TraeCase> {};

TEST_P(TraeScopes, SingleOutTheProjectAndCloseEveryDialogTheyOpen) {
  const TraeCase& c = GetParam();
  loadTrae();
  Client client_ = trae(c.project, c.root, c.projectId, c.action);
  EXPECT_EQ(outcome(client_), c.outcome);

  // Each details dialog is reached by hovering the group, clicking its "more" button and the
  // menu's edit entry, and left by its cancel button; nothing else is pointed at or pressed.
  Keys hovers, clicks;
  for (const auto& group : c.detailsOpened) {
    hovers.push_back(group + "-title");
    clicks.push_back(group + "-more");
    clicks.push_back("menu-" + group + "-edit-text");
    clicks.push_back("details-" + group + "-cancel");
  }
  EXPECT_EQ(hovered(), hovers);
  EXPECT_EQ(clicked(), clicks);
  EXPECT_EQ(desk.log().count("performAction", {}, "AXPress"), 0);
  EXPECT_EQ(keysPosted(), 0);
  EXPECT_FALSE(anyDetailsOpen());
}

const std::string kWork = "trae-group-corvane-work";
const std::string kProjects = "trae-group-corvane";

INSTANTIATE_TEST_SUITE_P(
    Cases, TraeScopes,
    ::testing::Values(
        // One group with the name decides alone, whatever folder it belongs to.
        TraeCase{"corvane-site", "/Users/demo/elsewhere", "p-0", "list", "trae-group-site", {}},
        // The "Chat with" title form names the project too.
        TraeCase{"notes", "/Users/demo/notes", "p-0", "open", "trae-group-notes", {}},
        // Same names told apart by the folder a descendant carries in AXHelp...
        TraeCase{"docs", "/Users/demo/Projects/docs", "p-0", "list", "trae-group-docs-b", {}},
        // ...or by the identifier's last non-empty piece in AXDOMIdentifier...
        TraeCase{"api", "/Users/demo/x", "ws-42::api-7f3e:", "open", "trae-group-api-b", {}},
        TraeCase{"api", "/Users/demo/x", "api-0c11", "list", "trae-group-api-a", {}},
        // ...or only by the folder their details show, read one group after the other.
        TraeCase{"corvane",
                 "/Users/demo/Projects/corvane",
                 "p-0",
                 "list",
                 kProjects,
                 {kWork, kProjects}},
        TraeCase{"corvane", "/Users/demo/work/corvane/", "p-0", "verify", kWork, {kWork}},
        TraeCase{"corvane", "/Users/demo/other", "p-0", "list", kSameName, {kWork, kProjects}},
        // Opening a session or a project never opens the details.
        TraeCase{"corvane", "/Users/demo/Projects/corvane", "p-0", "open", kSameName, {}},
        TraeCase{"corvane", "/Users/demo/Projects/corvane", "p-0", "openProject", kSameName, {}},
        TraeCase{"Corvane", "/Users/demo/Projects/corvane", "p-0", "list", kNotFound, {}},
        TraeCase{"corvane ", "/Users/demo/Projects/corvane", "p-0", "list", kNotFound, {}}),
    [](const auto& info) {
      return testsupport::caseName(std::string(info.param.project) + " " + info.param.action + " " +
                                   std::to_string(info.index));
    });

TEST_F(ScopeTest, HiddenSidebarIsShownFirst) {
  loadTrae();
  desk.hide("trae-sidebar");
  desk.show("trae-show-sidebar");
  Client c = trae("corvane-site", "/Users/demo/Projects/corvane-site");
  EXPECT_EQ(outcome(c), "trae-group-site");
  EXPECT_EQ(desk.log().pressed(), Keys{"trae-show-sidebar"});
}

TEST_F(ScopeTest, GroupsQualifyOnlyByTheirExactClass) {
  loadTrae();
  // The same title in an element whose classes only begin with the group class.
  desk.set("trae-group-corvane-work", "AXDOMClassList",
           platform::Value::List{"task-list-group-pinned", "task-list-group-x"});
  Client c = trae("corvane", "/Users/demo/other");
  EXPECT_EQ(outcome(c), kProjects);
  EXPECT_EQ(clicked(), Keys{});
}

TEST_F(ScopeTest, DetailsAlreadyOpenStopBeforeAnythingIsTouched) {
  loadTrae();
  desk.show("details-trae-group-notes");
  Client c = trae("corvane", "/Users/demo/Projects/corvane");
  EXPECT_EQ(outcome(c), "请先完成 TRAE 中正在编辑的项目。");
  EXPECT_EQ(hovered(), Keys{});
  EXPECT_EQ(clicked(), Keys{});
  EXPECT_TRUE(desk.shown("details-trae-group-notes"));
}

TEST_F(ScopeTest, FolderReachedThroughASymbolicLinkMatches) {
  loadTrae();
  const std::string real = bundleRoot + "/Projects/corvane";
  fs::create_directories(real);
  fs::create_directory_symlink(real, bundleRoot + "/corvane-link");
  desk.set("details-trae-group-corvane-folder", "AXValue", bundleRoot + "/corvane-link");
  Client c = trae("corvane", real + "/.");
  EXPECT_EQ(outcome(c), kProjects);
}

TEST_F(ScopeTest, PathsNotBeginningWithASlashAreIgnored) {
  loadTrae();
  desk.set("details-trae-group-corvane-work-folder", "AXValue", "~/work/corvane");
  Client c = trae("corvane", "~/work/corvane");
  EXPECT_EQ(outcome(c), kSameName);
  EXPECT_FALSE(anyDetailsOpen());
}

TEST_F(ScopeTest, DialogWithoutCancelIsClosedByEscape) {
  loadTrae();
  desk.remove("details-trae-group-corvane-work-cancel");
  Client c = trae("corvane", "/Users/demo/Projects/corvane");
  EXPECT_EQ(outcome(c), kProjects);
  const simdesk::Log log = desk.log();
  const std::string to = " to=" + std::to_string(pid("trae"));
  EXPECT_EQ(log.count("postKey", {}, "53 down flags=0x0" + to), 1);
  EXPECT_EQ(log.count("postKey", {}, "53 up flags=0x0" + to), 1);
  EXPECT_EQ(log.count("postKey"), 2);
  EXPECT_FALSE(anyDetailsOpen());
}

TEST_F(ScopeTest, EscapeIsNeverPostedToAnotherApplication) {
  // The user switches to another application while the first dialog opens.
  loadTrae(changing("menu-trae-group-corvane-work-edit", [](simdesk::NodeSpec& item) {
    item.on(simdesk::Trigger::Click, {simdesk::front("notes").after(0.2)});
  }));
  desk.remove("details-trae-group-corvane-work-cancel");
  Client c = trae("corvane", "/Users/demo/Projects/corvane");
  EXPECT_EQ(outcome(c), "客户端焦点已变化，请回到Corvane重试。");
  EXPECT_EQ(keysPosted(), 0);
  // The dialog stays open for the user.
  EXPECT_TRUE(desk.shown("details-trae-group-corvane-work"));
}

// What TRAE may fail to show on the way to a group's details.
struct DetailsFault {
  const char* name;
  Change change;
  std::string outcome;
  Keys clicked;
};
void PrintTo(const DetailsFault& f, std::ostream* os) {
  *os << f.name;
}

class DetailsFaults : public ScopeTest, public ::testing::WithParamInterface<DetailsFault> {};

TEST_P(DetailsFaults, EndTheResolution) {
  const DetailsFault& f = GetParam();
  loadTrae(f.change);
  Client c = trae("corvane", "/Users/demo/Projects/corvane");
  const double start = p().now();
  EXPECT_EQ(outcome(c), f.outcome);
  EXPECT_EQ(clicked(), f.clicked);
  EXPECT_EQ(keysPosted(), 0);
  EXPECT_LT(p().now() - start, 13);
}

const Keys kFirstMenu = {kWork + "-more"};
const Keys kFirstEdit = {kWork + "-more", "menu-" + kWork + "-edit-text"};

INSTANTIATE_TEST_SUITE_P(
    Cases, DetailsFaults,
    ::testing::Values(
        // A group whose "more" button never shows is passed over.
        DetailsFault{"NoMoreButton",
                     changing(kWork + "-header", [](simdesk::NodeSpec& h) { h.reactions.clear(); }),
                     kProjects,
                     {kProjects + "-more", "menu-" + kProjects + "-edit-text",
                      "details-" + kProjects + "-cancel"}},
        DetailsFault{
            "NoMoreButtonAnywhere",
            [](simdesk::Scene& s) {
              changing(kWork + "-header", [](simdesk::NodeSpec& h) { h.reactions.clear(); })(s);
              changing(kProjects + "-header", [](simdesk::NodeSpec& h) { h.reactions.clear(); })(s);
            },
            kSameName,
            {}},
        DetailsFault{"NoMenu",
                     changing(kWork + "-more", [](simdesk::NodeSpec& b) { b.reactions.clear(); }),
                     kNoDetails, kFirstMenu},
        DetailsFault{"MenuWithoutEditEntry",
                     changing("menu-" + kWork + "-edit-text",
                              [](simdesk::NodeSpec& t) { t.value("重命名"); }),
                     kNoDetails, kFirstMenu},
        DetailsFault{"NoDialog",
                     changing("menu-" + kWork + "-edit",
                              [](simdesk::NodeSpec& item) {
                                item.reactions.clear();
                                item.on(simdesk::Trigger::Click, {simdesk::hide("self")});
                              }),
                     "未能读取 TRAE 的项目详情。", kFirstEdit},
        DetailsFault{
            "DialogThatStaysOpen",
            changing("details-" + kWork + "-cancel",
                     [](simdesk::NodeSpec& b) { b.reactions.clear(); }),
            "请关闭 TRAE 项目详情后重试。",
            {kWork + "-more", "menu-" + kWork + "-edit-text", "details-" + kWork + "-cancel"}}),
    testsupport::NamedBy<&DetailsFault::name>());

struct ButtonCase {
  const char* scene;
  const char* app;
  const char* provider;
  const char* project;
  const char* root;
  const char* outcome;
};

class ButtonScopes : public ScopeTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonScopes, AreProjectButtonsOfTheProjectsSection) {
  const ButtonCase& c = GetParam();
  loadScene(c.scene);
  Client client_ = request(c.app, c.provider, c.project, c.root);
  EXPECT_EQ(outcome(client_), c.outcome);
  // Only TRAE opens details; here nothing is pointed at, pressed or typed.
  const simdesk::Log log = desk.log();
  EXPECT_EQ(log.count("postMouse") + log.count("postKey") + log.count("performAction"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonScopes,
    ::testing::Values(
        // The recent task labelled like the project lies outside the section.
        ButtonCase{"workbuddy-projects.json", "workbuddy", "workbuddy", "notes", "/x",
                   "wb-project-notes"},
        ButtonCase{"workbuddy-projects.json", "workbuddy", "workbuddy", "corvane",
                   "/Users/demo/old/corvane", "wb-project-corvane-old"},
        ButtonCase{"workbuddy-projects.json", "workbuddy", "workbuddy", "corvane",
                   "/Users/demo/Projects/corvane", "wb-project-corvane"},
        ButtonCase{"workbuddy-projects.json", "workbuddy", "workbuddy", "site", "/Users/demo/site",
                   kSameName},
        ButtonCase{"workbuddy-projects.json", "workbuddy", "workbuddy", "同步 Corvane 项目", "/x",
                   kNotFound},
        ButtonCase{"qwen-projects.json", "qwen", "qianwen", "corvane",
                   "/Users/demo/Projects/corvane", "qw-project-corvane"},
        ButtonCase{"qwen-projects.json", "qwen", "qianwen", "corvane", "/Users/demo/else",
                   kSameName},
        ButtonCase{"qwen-projects.json", "qwen", "qianwen", "archive", "/x", "qw-project-archive"}),
    [](const auto& info) {
      return testsupport::caseName(std::string(info.param.scene) + " " + info.param.project + " " +
                                   std::to_string(info.index));
    });

TEST(IdentifierTail, IsTheLastNonEmptyPiece) {
  EXPECT_EQ(identifierTail("a::b:"), "b");
  EXPECT_EQ(identifierTail("ws-42:api-7f3e"), "api-7f3e");
  EXPECT_EQ(identifierTail("plain"), "plain");
  EXPECT_EQ(identifierTail(":::"), "");
  EXPECT_EQ(identifierTail(""), "");
}

TEST_F(ScopeTest, EmptyIdentifiersConfirmNothing) {
  loadScene("workbuddy-projects.json");
  // Neither an empty identifier nor an empty tail stands for the project: the button that
  // carries the folder is the one.
  for (const char* projectId : {"", ":"}) {
    Client c = request("workbuddy", "workbuddy", "corvane", "/Users/demo/old/corvane", projectId);
    EXPECT_EQ(outcome(c), "wb-project-corvane-old") << projectId;
  }
}

}  // namespace
}  // namespace courier
