// Creating a TRAE project in two halves over the TRAE Agent scene: the sidebar, the refusals
// before anything is pressed, the name entry, and the checks that guard the create button.
#include "courier/trae_project.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "courier/tests/desk_fixture.h"
#include "simdesk/open_panel.h"
#include "tests/support/case_names.h"

namespace courier {
namespace {

namespace fs = std::filesystem;
using simdesk::node;
using simdesk::NodeSpec;
using simdesk::Trigger;

constexpr const char* kFormAlreadyOpen = "TRAE Agent 已有项目表单，请先完成或取消，再重试。";
constexpr const char* kNameTaken = "TRAE 项目名称已有内容，请在客户端核对。";
constexpr const char* kNameRefused = "TRAE 未接收项目名称。";
constexpr const char* kMismatch = "TRAE 项目表单中的名称或文件夹不符，已停止创建。";

NodeSpec heading(const char* text) {
  return node("AXStaticText").value(text);
}
NodeSpec field(const char* label) {
  return node("AXTextField").desc(label);
}

class TraeProjectTest : public DeskTest {
 public:
  // The tables below arrange their cases through these.
  using DeskTest::bundleRoot;
  using DeskTest::desk;

  // The TRAE Agent scene, changed before it is loaded, beside an application to switch to.
  void loadTrae(const Change& change = {}) {
    simdesk::installOpenPanel(desk);
    loadScene("trae-agent-project.json", [&](simdesk::Scene& scene) {
      if (change) change(scene);
      scene.add(testsupport::bystander());
    });
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, bundleRoot + "/home/site-link");
  }
  Client trae(const std::string& root) {
    Client c = client("trae", "trae");
    c.request.project = "corvane-site";
    c.request.root = root;
    return c;
  }
  Client trae() { return trae(folder); }

  // A TRAE Agent window whose web area holds `page` alone.
  void loadPage(std::vector<simdesk::NodeSpec> page) {
    simdesk::Scene s;
    s.add(testsupport::onePage(simdesk::app("trae", "cn.trae.app", "TRAE.app").chrome(),
                               "corvane - Agent", std::move(page)));
    load(s);
  }

  void showSidebarByHand() {
    desk.hide("trae-show-sidebar");
    desk.show("trae-sidebar");
  }
  // Opens the new-local-project form as the user would, from a shown sidebar.
  void openFormByHand() {
    desk.show("trae-new-project-menu");
    platform::setAttribute(p().applicationElement(pid("trae")), "AXManualAccessibility", true);
    ASSERT_EQ(platform::performAction(el("trae-menu-local"), "AXPress"), platform::kAXErrorSuccess);
    desk.advance(1);
    ASSERT_TRUE(desk.shown("trae-project-form"));
  }
  // What the open panel does when a folder is chosen in it: the form shows the folder.
  void chooseFolder(const std::string& shown) {
    desk.closeWindow("openPanel");
    desk.set("trae-form-folder", "AXValue", shown);
    desk.show("trae-form-folder");
    desk.signal(pid("trae"), "folderChosen", {{"folder", shown}});
  }
  // The state "finishProject" starts from: name typed, add-folder pressed, folder chosen.
  void prepareAndChoose(const std::string& shown) {
    Client c = trae();
    ASSERT_EQ(failure([&] { prepareTraeProject(c); }), "");
    chooseFolder(shown);
    desk.clearLog();
  }
  double elapsedSince(double start) { return p().now() - start; }
  // Presses and writes of agent-courier, besides the request that exposes TRAE's page.
  int64_t courierActions() {
    int64_t n = 0;
    for (const auto& e : testsupport::actionsBy(desk.log(), "agent-courier"))
      n += e.op == "performAction" || (e.op == "setAttribute" && e.name != "AXManualAccessibility");
    return n;
  }

  const std::string folder = bundleRoot + "/home/Projects/corvane-site";
};

TEST_F(TraeProjectTest, PrepareOpensTheSidebarTheFormTypesTheNameAndAsksForTheFolder) {
  loadTrae();
  Client c = trae();
  ASSERT_EQ(failure([&] { prepareTraeProject(c); }), "");

  const simdesk::Log log = desk.log();
  for (const char* key :
       {"trae-show-sidebar", "trae-new-project", "trae-menu-local", "trae-form-add-folder"}) {
    EXPECT_EQ(log.presses(key), 1) << key;
  }
  EXPECT_EQ(log.presses("trae-form-create"), 0);
  EXPECT_TRUE(desk.shown("trae-sidebar"));
  EXPECT_EQ(desk.attribute("trae-form-name", "AXValue"), platform::Value("corvane-site"));
  EXPECT_TRUE(desk.shown("openPanel")) << "the open panel is up";
  EXPECT_EQ(log.count("setAttribute", "trae-form-name", "AXFocused"), 1);
  EXPECT_FALSE(desk.shown("trae-form-folder")) << "no folder is chosen yet";
}

// Only the first heading counts, so a chat message that reads like it makes a wider container
// the form; the name still goes into the name field, never into another field of the page.
TEST_F(TraeProjectTest, NameGoesOnlyIntoTheNameField) {
  loadTrae([](simdesk::Scene& scene) {
    testsupport::findNode(scene, "trae-chat")->child(heading("创建本地项目"));
    testsupport::findNode(scene, "trae-sidebar-top")
        ->child(node("AXTextField", "trae-search").placeholder("搜索项目").value(""));
  });
  Client c = trae();
  ASSERT_EQ(failure([&] { prepareTraeProject(c); }), "");
  EXPECT_EQ(desk.attribute("trae-form-name", "AXValue"), platform::Value("corvane-site"));
  EXPECT_EQ(desk.attribute("trae-search", "AXValue"), platform::Value(""));
  EXPECT_EQ(desk.log().count("setAttribute", "trae-search"), 0);
}

TEST_F(TraeProjectTest, ShownSidebarIsTakenAsItIs) {
  loadTrae();
  showSidebarByHand();
  Client c = trae();
  const double start = p().now();
  EXPECT_EQ(failure([&] { showTraeSidebar(c); }), "");
  EXPECT_EQ(elapsedSince(start), 0);
  EXPECT_EQ(courierActions(), 0);
}

TEST_F(TraeProjectTest, SidebarThatDoesNotOpen) {
  loadTrae(changing("trae-show-sidebar", [](NodeSpec& button) { button.reactions.clear(); }));
  Client c = trae();
  const double start = p().now();
  EXPECT_EQ(failure([&] { showTraeSidebar(c); }), "TRAE Agent 的项目侧栏尚未打开。");
  EXPECT_EQ(desk.log().presses("trae-show-sidebar"), 1);
  EXPECT_GE(elapsedSince(start), 4);
  EXPECT_LT(elapsedSince(start), 4.3);
}

struct DialogCase {
  const char* what;
  std::function<void(TraeProjectTest&)> open;
};
void PrintTo(const DialogCase& c, std::ostream* os) {
  *os << c.what;
}
class OpenDialog : public TraeProjectTest, public ::testing::WithParamInterface<DialogCase> {};

// An open project dialog of any kind stops the request before anything is pressed.
TEST_P(OpenDialog, StopsPrepareBeforeAnyPress) {
  loadTrae();
  showSidebarByHand();
  GetParam().open(*this);
  desk.clearLog();
  Client c = trae();
  EXPECT_EQ(failure([&] { prepareTraeProject(c); }), kFormAlreadyOpen);
  EXPECT_EQ(courierActions(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenDialog,
    ::testing::Values(DialogCase{"new-local-project form",
                                 [](TraeProjectTest& t) { t.openFormByHand(); }},
                      DialogCase{"details dialog, a class containing the name",
                                 [](TraeProjectTest& t) { t.desk.show("trae-project-details"); }},
                      DialogCase{"details dialog, the class itself",
                                 [](TraeProjectTest& t) {
                                   t.desk.set("trae-project-details", "AXDOMClassList",
                                              platform::Value::List{"projectEditorModal"});
                                   t.desk.show("trae-project-details");
                                 }},
                      DialogCase{"folder manager",
                                 [](TraeProjectTest& t) { t.desk.show("trae-folder-manager"); }}),
    testsupport::NamedBy<&DialogCase::what>());

TEST_F(TraeProjectTest, NameAlreadyInTheFieldIsLeftUntouched) {
  loadTrae(changing("trae-form-name", [](NodeSpec& field) { field.value("上次的项目"); }));
  Client c = trae();
  EXPECT_EQ(failure([&] { prepareTraeProject(c); }), kNameTaken);
  EXPECT_EQ(desk.attribute("trae-form-name", "AXValue"), platform::Value("上次的项目"));
  const simdesk::Log log = desk.log();
  EXPECT_EQ(log.count("setAttribute", "trae-form-name"), 0);
  EXPECT_EQ(log.presses("trae-form-add-folder"), 0);
}

// A name field whose value cannot be read may hold the user's text: it is not typed into.
TEST_F(TraeProjectTest, NameFieldThatCannotBeReadIsLeftUntouched) {
  loadTrae(changing("trae-form-name", [](NodeSpec& field) {
    field.value("上次的项目")
        .fail(simdesk::Fault::Op::Read, "AXValue", platform::kAXErrorCannotComplete);
  }));
  Client c = trae();
  EXPECT_EQ(failure([&] { prepareTraeProject(c); }), kNameTaken);
  EXPECT_EQ(desk.attribute("trae-form-name", "AXValue"), platform::Value("上次的项目"));
  const simdesk::Log log = desk.log();
  EXPECT_EQ(log.count("setAttribute", "trae-form-name"), 0);
  EXPECT_EQ(log.presses("trae-form-add-folder"), 0);
}

struct PrepareCase {
  const char* what;
  Change change;
  const char* message;
  double waited;  // desktop seconds the failing step waits
};
void PrintTo(const PrepareCase& c, std::ostream* os) {
  *os << c.what;
}
class PrepareFailure : public TraeProjectTest, public ::testing::WithParamInterface<PrepareCase> {};

// The steps of prepare that wait for TRAE or look for a control, each failing in its own words;
// the add-folder button is never pressed.
TEST_P(PrepareFailure, EndsWithItsMessage) {
  const PrepareCase& c = GetParam();
  loadTrae(c.change);
  showSidebarByHand();
  Client client_ = trae();
  const double start = p().now();
  EXPECT_EQ(failure([&] { prepareTraeProject(client_); }), c.message);
  // The menu and the form take under a second to appear; the rest is the failing wait.
  EXPECT_GE(elapsedSince(start), c.waited);
  EXPECT_LT(elapsedSince(start), c.waited + 1);
  EXPECT_EQ(desk.log().presses("trae-form-add-folder"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareFailure,
    ::testing::Values(
        PrepareCase{"no new-project button",
                    changing("trae-new-project", [](NodeSpec& b) { b.title("新建任务"); }),
                    "未找到 TRAE Agent 侧栏的「新建项目」。", 0},
        PrepareCase{"menu that never opens",
                    changing("trae-new-project", [](NodeSpec& b) { b.reactions.clear(); }),
                    "TRAE Agent 未显示「新建本地项目」。", 4},
        PrepareCase{"entry that opens no form",
                    changing("trae-menu-local", [](NodeSpec& item) { item.reactions.clear(); }),
                    "未找到 TRAE Agent 的「创建本地项目」表单。", 4},
        PrepareCase{"form whose name field is no text field",
                    changing("trae-form-name", [](NodeSpec& f) { f.role = "AXTextArea"; }),
                    "未找到 TRAE Agent 的「创建本地项目」表单。", 4},
        PrepareCase{"name write refused",
                    changing("trae-form-name",
                             [](NodeSpec& f) { f.fail(simdesk::Fault::Op::Write, "AXValue"); }),
                    kNameRefused, 0},
        PrepareCase{"field that drops the name",
                    changing("trae-form-name",
                             [](NodeSpec& f) {
                               f.on(Trigger::ValueWrite, {simdesk::setAttr("self", "AXValue", "")});
                             }),
                    kNameRefused, 4},
        PrepareCase{"no add-folder button",
                    changing("trae-form-add-folder", [](NodeSpec& b) { b.title("浏览"); }),
                    "未找到 TRAE 的「去添加」按钮。", 0}),
    testsupport::NamedBy<&PrepareCase::what>());

struct FinishCase {
  const char* what;
  std::function<void(TraeProjectTest&)> arrange;  // after prepare, before finish
  std::string root;                               // below the temporary root
  bool creates;
};
void PrintTo(const FinishCase& c, std::ostream* os) {
  *os << c.what;
}
class Finish : public TraeProjectTest, public ::testing::WithParamInterface<FinishCase> {};

std::function<void(TraeProjectTest&)> shows(std::string below) {
  return [below](TraeProjectTest& t) { t.chooseFolder(t.bundleRoot + below); };
}
std::function<void(TraeProjectTest&)> thenAlso(std::function<void(TraeProjectTest&)> more) {
  return [more](TraeProjectTest& t) {
    t.chooseFolder(t.folder);
    more(t);
  };
}

TEST_P(Finish, CreatesOnlyWhenNameAndFolderAgree) {
  const FinishCase& c = GetParam();
  loadTrae();
  Client first = trae();
  ASSERT_EQ(failure([&] { prepareTraeProject(first); }), "");
  c.arrange(*this);
  desk.clearLog();

  Client second = trae(bundleRoot + c.root);
  std::string message = failure([&] { finishTraeProject(second); });
  const simdesk::Log log = desk.log();
  if (c.creates) {
    EXPECT_EQ(message, "");
    EXPECT_EQ(log.presses("trae-form-create"), 1);
    EXPECT_FALSE(desk.find("trae-project-form"));
    EXPECT_EQ(desk.attribute("trae-row-site-name", "AXValue"), platform::Value("corvane-site"));
  } else {
    EXPECT_EQ(message, kMismatch);
    EXPECT_EQ(courierActions(), 0) << "nothing pressed or written";
    EXPECT_TRUE(desk.shown("trae-project-form")) << "the form is left for the user";
  }
}

const char* const kSite = "/home/Projects/corvane-site";

INSTANTIATE_TEST_SUITE_P(
    Cases, Finish,
    ::testing::Values(
        FinishCase{"the same folder", shows(kSite), kSite, true},
        FinishCase{"root with a trailing slash", shows(kSite), "/home/Projects/corvane-site/",
                   true},
        FinishCase{"root with a dot component", shows(kSite), "/home/Projects/./corvane-site",
                   true},
        FinishCase{"folder text through a symbolic link", shows("/home/site-link"), kSite, true},
        FinishCase{"root through a symbolic link", shows(kSite), "/home/site-link", true},
        FinishCase{"another folder", shows("/home/Projects"), kSite, false},
        FinishCase{"folder shown relative to home",
                   [](TraeProjectTest& t) { t.chooseFolder("~/Projects/corvane-site"); }, kSite,
                   false},
        FinishCase{"no folder chosen", [](TraeProjectTest& t) { t.desk.closeWindow("openPanel"); },
                   kSite, false},
        FinishCase{"two folder texts", thenAlso([](TraeProjectTest& t) {
                     t.desk.append("trae-form-folders", node("AXStaticText").value(t.folder));
                   }),
                   kSite, false},
        FinishCase{"name changed since", thenAlso([](TraeProjectTest& t) {
                     t.desk.set("trae-form-name", "AXValue", "corvane-site2");
                   }),
                   kSite, false},
        FinishCase{"create button disabled", thenAlso([](TraeProjectTest& t) {
                     t.desk.set("trae-form-create", "AXEnabled", false);
                   }),
                   kSite, false},
        FinishCase{"create button's state unreadable", thenAlso([](TraeProjectTest& t) {
                     t.desk.fail("trae-form-create", {simdesk::Fault::Op::Read, "AXEnabled"});
                   }),
                   kSite, false},
        FinishCase{"create button's state a number, not a boolean",
                   thenAlso([](TraeProjectTest& t) {
                     t.desk.set("trae-form-create", "AXEnabled", platform::Value(1));
                   }),
                   kSite, false},
        FinishCase{"no create button",
                   thenAlso([](TraeProjectTest& t) { t.desk.remove("trae-form-create"); }), kSite,
                   false}),
    testsupport::NamedBy<&FinishCase::what>());

TEST_F(TraeProjectTest, FormKeptOpenAfterCreate) {
  // TRAE rejects the input and says why in the form.
  loadTrae([](simdesk::Scene& scene) {
    scene.templ("rejection", {node("AXStaticText", "trae-form-error").value("项目名称已存在")});
    NodeSpec* create = testsupport::findNode(scene, "trae-form-create");
    ASSERT_NE(create, nullptr);
    create->reactions.clear();
    create->enabled(true).on(Trigger::Press, {simdesk::append("trae-project-form", "rejection")});
  });
  prepareAndChoose(folder);
  Client c = trae();
  const double start = p().now();
  EXPECT_EQ(failure([&] { finishTraeProject(c); }), "TRAE 尚未完成创建，请查看项目表单的提示。");
  EXPECT_GE(elapsedSince(start), 8);
  EXPECT_LT(elapsedSince(start), 8.3);
  EXPECT_EQ(desk.log().presses("trae-form-create"), 1);
  EXPECT_TRUE(desk.shown("trae-form-error"));
}

TEST_F(TraeProjectTest, FinishWithoutAForm) {
  loadTrae();
  showSidebarByHand();
  Client c = trae();
  const double start = p().now();
  EXPECT_EQ(failure([&] { finishTraeProject(c); }), "未找到 TRAE Agent 的新建项目表单。");
  EXPECT_GE(elapsedSince(start), 4);
  EXPECT_LT(elapsedSince(start), 4.3);
}

TEST_F(TraeProjectTest, UserWhoSwitchedAwayStopsTheCreation) {
  loadTrae();
  prepareAndChoose(folder);
  desk.userActivate(pid("notes"));
  Client c = trae();
  EXPECT_EQ(failure([&] { finishTraeProject(c); }), "客户端焦点已变化，请回到Corvane重试。");
  EXPECT_EQ(desk.log().presses("trae-form-create"), 0);
  EXPECT_TRUE(desk.shown("trae-project-form"));
}

// A chat history as long pages show it: groups of a message text and its copy button.
NodeSpec history(int elements) {
  NodeSpec list = node("AXGroup").classes({"chat-list"});
  for (int i = 0; i * 3 < elements; ++i)
    list.children.push_back(node("AXGroup").kids(
        {node("AXStaticText").value("消息 " + std::to_string(i)), node("AXButton").title("复制")}));
  return list;
}

constexpr double kRealRequestCost = 250e-6;  // what a real client takes to answer a read

// Both halves read the page before the form as often as they must and never walk it to its
// bound while the form is in reach, so a long page after the form leaves them inside their
// deadlines at a real client's cost per request.
TEST_F(TraeProjectTest, LongPageAfterTheFormLeavesBothHalvesInsideTheirDeadlines) {
  loadTrae(changing("trae-solo", [](NodeSpec& solo) { solo.children.push_back(history(8000)); }));
  desk.setLatency({kRealRequestCost, kRealRequestCost, kRealRequestCost});
  prepareAndChoose(folder);
  EXPECT_EQ(desk.attribute("trae-form-name", "AXValue"), platform::Value("corvane-site"));
  Client c = trae();
  EXPECT_EQ(failure([&] { finishTraeProject(c); }), "");
  EXPECT_EQ(desk.log().pressed(), (std::vector<std::string>{"trae-form-create"}));
  EXPECT_FALSE(desk.find("trae-project-form"));
}

// A form that comes after more elements than a walk takes is not there for either half.
TEST_F(TraeProjectTest, FormBeyondTheWalksBoundIsNotFound) {
  loadTrae(changing("trae-chat", [](NodeSpec& chat) { chat.children.push_back(history(5000)); }));
  desk.setLatency({kRealRequestCost, kRealRequestCost, kRealRequestCost});
  Client c = trae();
  EXPECT_EQ(failure([&] { prepareTraeProject(c); }), "未找到 TRAE Agent 的「创建本地项目」表单。");
  EXPECT_TRUE(desk.shown("trae-project-form"));
  EXPECT_EQ(desk.log().count("setAttribute", "trae-form-name"), 0);
  EXPECT_EQ(failure([&] { finishTraeProject(c); }), "未找到 TRAE Agent 的新建项目表单。");
  EXPECT_EQ(desk.log().presses("trae-form-create"), 0);
}

struct FormCase {
  const char* what;
  std::vector<NodeSpec> page;
  const char* form;  // key of the form found, "" for none
};
void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.what;
}
class FormLookup : public TraeProjectTest, public ::testing::WithParamInterface<FormCase> {};

// The form is the nearest container of the first heading that holds the name field; web areas
// are passed over, so the window itself may be that container.
TEST_P(FormLookup, FindsTheContainerOfTheFirstHeading) {
  const FormCase& c = GetParam();
  loadPage(c.page);
  Client client_ = trae();
  auto form = traeProjectForm(client_);
  if (*c.form) {
    ASSERT_TRUE(form);
    EXPECT_EQ(*form, el(c.form));
  } else {
    EXPECT_FALSE(form);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormLookup,
    ::testing::Values(
        FormCase{
            "heading nested below the form",
            {node("AXGroup", "form")
                 .kids({node("AXGroup").kids({heading("Create local project")}), field("Name")})},
            "form"},
        FormCase{"form inside a frame of the page",
                 {node("AXGroup", "form")
                      .kids({node("AXWebArea").kids({heading("创建本地项目")}), field("名称")})},
                 "form"},
        FormCase{"heading and field straight in the page",
                 {heading("创建本地项目"), field("名称")},
                 "win"},
        FormCase{"an earlier heading in a container without the field",
                 {node("AXGroup", "chat").kids({heading("创建本地项目")}),
                  node("AXGroup", "form").kids({heading("创建本地项目"), field("名称")})},
                 "win"},
        FormCase{"field labelled otherwise",
                 {node("AXGroup").kids({heading("创建本地项目"), field("路径")})},
                 ""},
        FormCase{"heading that is no static text",
                 {node("AXGroup").kids({node("AXButton").title("创建本地项目"), field("名称")})},
                 ""}),
    testsupport::NamedBy<&FormCase::what>());

// The page is built by the case that runs it, not for every case at the program's start.
using Page = std::vector<NodeSpec>;
struct FolderCase {
  const char* what;
  Page (*page)();  // holds the element "part" whose reading is looked at
  std::vector<std::string> folders;
};
void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.what;
}
class FolderTexts : public TraeProjectTest, public ::testing::WithParamInterface<FolderCase> {};

NodeSpec path(const char* text) {
  return node("AXStaticText").value(text);
}
// `inner` under `levels` plain groups, the outermost first.
NodeSpec under(int levels, NodeSpec inner) {
  for (int i = 0; i < levels; ++i) inner = node("AXGroup").kids({std::move(inner)});
  return inner;
}

// A text shows a folder when it or an ancestor within the ancestry bound has the path class,
// inside the part that was read or above it; ancestors above are read once for all texts.
TEST_P(FolderTexts, AreTheTextsUnderThePathClass) {
  const FolderCase& c = GetParam();
  loadPage(c.page());
  platform::setAttribute(p().applicationElement(pid("trae")), "AXManualAccessibility", true);
  Look look;
  const WalkRecord part = walkRecord(look, el("part"));
  ASSERT_TRUE(part.complete);
  desk.clearLog();
  EXPECT_EQ(folderTexts(look, el("part")), c.folders);
  // Nothing the walk of the part read is read again, and nothing above it twice, however many
  // texts climb there.
  std::set<uint64_t> read;
  const simdesk::Log log = desk.log();
  for (const auto& e : log.entries()) {
    if (e.op != "copyAttribute" && e.op != "copyAttributes") continue;
    // The part's own parent lies above it; every other parent is known from the walk.
    const bool parentRead = e.op == "copyAttribute" && e.name == "AXParent";
    const bool inPart = std::any_of(
        part.entries.begin() + (parentRead ? 1 : 0), part.entries.end(),
        [&](const Entry& r) { return r.element.pid == e.pid && r.element.id == e.node; });
    EXPECT_FALSE(inPart) << e.path;
    EXPECT_TRUE(read.insert(e.node * 2 + (e.op == "copyAttributes")).second) << e.path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderTexts,
    ::testing::Values(
        FolderCase{"class on the text itself, as part of a longer name",
                   [] {
                     return Page{node("AXGroup", "part")
                                     .kids({path("/a").classes({"x-projectEditorFolderPath-y"}),
                                            path("/b")})};
                   },
                   {"/a"}},
        FolderCase{"class on a group inside the part",
                   [] {
                     return Page{
                         node("AXGroup", "part")
                             .kids({node("AXGroup")
                                        .classes({"projectEditorFolderPathList"})
                                        .kids({path("/a"), node("AXGroup").kids({path("/b")})}),
                                    path("/outside")})};
                   },
                   {"/a", "/b"}},
        FolderCase{"class above the part, shared by two texts",
                   [] {
                     return Page{
                         node("AXGroup")
                             .classes({"projectEditorFolderPathList"})
                             .kids({node("AXGroup").kids(
                                 {node("AXGroup", "part").kids({path("/a"), path("/b")})})})};
                   },
                   {"/a", "/b"}},
        FolderCase{"class 54 entries above the text",
                   [] {
                     return Page{
                         node("AXGroup")
                             .classes({"projectEditorFolderPath"})
                             .kids({under(51, node("AXGroup", "part")
                                                  .kids({node("AXGroup").kids({path("/a")})}))})};
                   },
                   {"/a"}},
        FolderCase{"class 55 entries above the text, beyond the ancestry",
                   [] {
                     return Page{
                         node("AXGroup")
                             .classes({"projectEditorFolderPath"})
                             .kids({under(52, node("AXGroup", "part")
                                                  .kids({node("AXGroup").kids({path("/a")})}))})};
                   },
                   {}},
        FolderCase{"class 55 entries up inside the part",
                   [] {
                     return Page{node("AXGroup", "part")
                                     .classes({"projectEditorFolderPath"})
                                     .kids({under(54, path("/a"))})};
                   },
                   {}}),
    testsupport::NamedBy<&FolderCase::what>());

}  // namespace
}  // namespace courier
