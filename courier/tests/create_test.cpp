// Whole "create" runs in-process over the WorkBuddy home composer scene: a new task of the
// project, the brief pasted through the borrowed pasteboard, the trailing edit, the send; and
// every way it can stop, with what is left behind and the exit status of its moment.
#include <pthread.h>
#include <signal.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "courier/courier.h"
#include "courier/tests/desk_fixture.h"
#include "tests/support/case_names.h"
#include "tests/support/interposer.h"

namespace courier {
namespace {

using nlohmann::json;
using simdesk::node;
using testsupport::findNode;
using Events = std::vector<std::string>;
using Items = std::vector<platform::PasteboardItem>;

constexpr const char* kBrief = "第一步：读 README\r\n\r\n第二步：跑测试\r\n\r\n\r\n  最后  提交";

class CreateTest : public DeskTest {
 protected:
  // The WorkBuddy scene, with `change` made to its records before it is loaded.
  void loadHome(const std::function<void(simdesk::Scene&)>& change = {}) {
    loadScene("workbuddy-home.json", change);
    saved = desk.pasteboard();
  }

 public:
  // Adds reactions to the node with this key.
  static void react(simdesk::Scene& scene, const std::string& key, simdesk::Trigger on,
                    std::vector<simdesk::Effect> effects) {
    auto* n = findNode(scene, key);
    ASSERT_TRUE(n) << key;
    n->on(on, std::move(effects));
  }

 protected:
  json request(std::optional<std::string> message = kBrief) {
    json r = {{"provider", "workbuddy"},
              {"bundle", bundlePath("WorkBuddy.app")},
              {"root", "/Users/mei/Projects/corvane"},
              {"project", "corvane"},
              {"projectId", "ws-1:p-corvane"},
              {"action", "create"}};
    if (message) r["message"] = *message;
    return r;
  }
  Outcome create(const json& r) {
    return testsupport::runInProcess(
        [&](auto& in, auto& out, auto& err) { return run(p(), in, out, err); }, r.dump());
  }
  Outcome create() { return create(request()); }
  // loadHome, with what the editor holds when the send button is pressed kept in the answer.
  std::shared_ptr<std::string> loadHomeRecordingTheSend() {
    auto sentValue = std::make_shared<std::string>("<not sent>");
    loadHome([sentValue](simdesk::Scene& s) {
      react(s, "wb-home-send", simdesk::Trigger::Press,
            {simdesk::call([sentValue](simdesk::Context& c) {
              auto v = c.desk.attribute("wb-editor", "AXValue");
              const auto* text = v ? v->as<std::string>() : nullptr;
              *sentValue = text ? *text : "<none>";
            })});
    });
    return sentValue;
  }
  // The message item the run writes: the brief as plain text, marked transient.
  static platform::PasteboardItem briefItem(const std::string& brief = kBrief) {
    return {{{platform::kPlainTextType, brief}, {platform::kTransientType, "1"}}};
  }
  std::string editor() {
    auto v = desk.attribute("wb-editor", "AXValue");
    const auto* s = v ? v->as<std::string>() : nullptr;
    return s ? *s : "<none>";
  }
  // A key stroke posted to WorkBuddy.
  Events stroke(int code, const std::string& flags = "0x0") {
    return DeskTest::stroke(code, flags, pid("workbuddy"));
  }
  // Every request of the run went to the requested copy of WorkBuddy.
  void expectBetaUntouched() {
    const auto beta = pid("workbuddy-beta");
    const simdesk::Log log = desk.log();
    for (const auto& e : log.entries()) {
      if (e.tool == "agent-courier" && e.pid == beta) {
        ADD_FAILURE() << e.op << " " << e.key;
        return;
      }
    }
  }

  Items saved;
};

TEST_F(CreateTest, NewTaskOfTheProjectWithTheBriefSent) {
  // What the editor held when the send button was pressed.
  const auto sentValue = loadHomeRecordingTheSend();
  Outcome o = create();
  EXPECT_EQ(o.status, kDone) << o.err;
  EXPECT_EQ(o.out, "{\"submitted\":true}\n");
  EXPECT_EQ(o.err, "");

  const simdesk::Log log = desk.log();
  // The brief went through the pasteboard marked transient; then the user's three items came
  // back, byte for byte and in order.
  EXPECT_EQ(log.pasteboardWrites(), (std::vector<Items>{{briefItem()}, saved}));
  EXPECT_EQ(desk.pasteboard(), saved);
  // The picker was opened and corvane chosen; the brief pasted, a space typed and taken back
  // (WorkBuddy enables its send button on typing only), then the send button clicked.
  EXPECT_EQ(log.events(),
            join({clickOn("wb-new-task"), clickOn("wb-picker"), clickOn("wb-menu-corvane"),
                  clickOn("wb-editor"), stroke(9, "0x100000"), stroke(49), stroke(51),
                  clickOn("wb-home-send")}));
  // The brief was sent exactly, and the run ended once it had left the editor.
  EXPECT_EQ(*sentValue, kBrief);
  EXPECT_EQ(editor(), "");
  EXPECT_TRUE(desk.shown("wb-sent"));
  expectBetaUntouched();
}

// Every search of the run looks for the web area again, and attaches to the client again with
// it: a new application element, its messaging time-out and its accessibility switch.
TEST_F(CreateTest, EverySearchAttachesToTheClientAgain) {
  loadHome();
  Outcome o = create();
  EXPECT_EQ(o.status, kDone) << o.err;
  const simdesk::Log log = desk.log();
  EXPECT_GT(log.count("setMessagingTimeout"), 2) << "the client was attached once only";
  EXPECT_EQ(log.count("setAttribute", {}, "AXManualAccessibility"),
            log.count("setMessagingTimeout"));
}

TEST_F(CreateTest, EmptyPasteboardIsLeftEmpty) {
  loadHome();
  desk.userSetPasteboard({});
  Outcome o = create();
  EXPECT_EQ(o.status, kDone) << o.err;
  const simdesk::Log log = desk.log();
  EXPECT_EQ(log.pasteboardWrites(), (std::vector<Items>{{briefItem()}}));
  EXPECT_EQ(desk.pasteboard(), Items{});
  // Cleared for the brief, and cleared again when it was given back.
  EXPECT_EQ(log.count("clearPasteboard"), 2);
}

TEST_F(CreateTest, CopyTheUserMadeDuringThePasteStays) {
  const Items copied = {{{{platform::kPlainTextType, "用户刚复制的一行"}}}};
  // The user copies just as the brief lands in the editor.
  loadHome([&](simdesk::Scene& s) {
    react(s, "wb-editor", simdesk::Trigger::ValueWrite,
          {simdesk::call([copied](simdesk::Context& c) { c.desk.userSetPasteboard(copied); })});
  });
  Outcome o = create();
  EXPECT_EQ(o.status, kDone) << o.err;
  EXPECT_EQ(desk.pasteboard(), copied);
  EXPECT_EQ(desk.log().pasteboardWrites(), (std::vector<Items>{{briefItem()}}));
}

// A desktop whose pasteboard refuses one request, the `nth` of its kind, once: a change count it
// cannot read (-1), a clear or a write refused.
class OnePasteboardRefusal : public testsupport::Interposer {
 public:
  enum class Kind { Count, Clear, Write };
  OnePasteboardRefusal(platform::Platform& inner, Kind kind, int nth)
      : Interposer(inner), kind_(kind), left_(nth) {}
  int64_t pasteboardChangeCount() override {
    return refuses(Kind::Count) ? -1 : Interposer::pasteboardChangeCount();
  }
  int64_t clearPasteboard() override {
    return refuses(Kind::Clear) ? -1 : Interposer::clearPasteboard();
  }
  bool writePasteboard(const Items& items) override {
    return !refuses(Kind::Write) && Interposer::writePasteboard(items);
  }

 private:
  bool refuses(Kind kind) { return kind == kind_ && --left_ == 0; }
  Kind kind_;
  int left_;
};

// Each pasteboard request of the run refused once, in turn (the count, the clear and the write,
// when the brief is written and when the pasteboard is given back): the user's items are back
// every time.
// A hangup the process is set to ignore (a host started under nohup) ends nothing, so it is
// not held while the pasteboard is lent: it comes during the paste and the brief is still sent.
TEST_F(CreateTest, AnIgnoredHangupDuringThePasteStopsNothing) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
  loadHome([](simdesk::Scene& s) {
    findNode(s, "wb-editor")
        ->on(simdesk::Trigger::ValueWrite,
             {simdesk::call([](simdesk::Context&) { ::pthread_kill(::pthread_self(), SIGHUP); })});
  });
  Outcome o = create();
  ::sigaction(SIGHUP, &before, nullptr);
  EXPECT_EQ(o.status, kDone) << o.err;
  EXPECT_TRUE(desk.shown("wb-sent"));
  EXPECT_EQ(desk.pasteboard(), saved);
}

TEST_F(CreateTest, OneRefusedPasteboardRequestNeverCostsTheUsersItems) {
  loadHome();
  ASSERT_FALSE(saved.empty());
  ASSERT_EQ(create().status, kDone);
  const simdesk::Log clean = desk.log();
  const std::pair<OnePasteboardRefusal::Kind, const char*> kinds[] = {
      {OnePasteboardRefusal::Kind::Count, "pasteboardChangeCount"},
      {OnePasteboardRefusal::Kind::Clear, "clearPasteboard"},
      {OnePasteboardRefusal::Kind::Write, "writePasteboard"},
  };
  for (const auto& [kind, op] : kinds) {
    const int64_t times = clean.count(op);
    ASSERT_GT(times, 0) << op;
    for (int nth = 1; nth <= times; ++nth) {
      SCOPED_TRACE(std::string(op) + " " + std::to_string(nth) + " of " + std::to_string(times));
      simdesk::Desktop fresh;
      ASSERT_FALSE(fresh.loadFile(testsupport::scenePath("workbuddy-home.json"), bundleRoot));
      const Items before = fresh.pasteboard();
      OnePasteboardRefusal refusing(fresh.platformFor("agent-courier"), kind, nth);
      const auto o = testsupport::runInProcess(
          [&](auto& in, auto& out, auto& err) { return run(refusing, in, out, err); },
          request().dump());
      EXPECT_TRUE(o.status == kDone || o.status == kFailed) << o.status << " " << o.err;
      EXPECT_EQ(fresh.pasteboard(), before);
    }
  }
}

// A client that takes the brief back out of its editor as the user's items are put back (the
// second pasteboard write): the editor is read again after the restore, and nothing is sent.
class EditorEmptiedAtTheRestore : public testsupport::Interposer {
 public:
  EditorEmptiedAtTheRestore(platform::Platform& inner, simdesk::Desktop& desk)
      : Interposer(inner), desk_(desk) {}
  bool writePasteboard(const Items& items) override {
    const bool written = Interposer::writePasteboard(items);
    if (++writes_ == 2) desk_.set("wb-editor", "AXValue", "");
    return written;
  }

 private:
  simdesk::Desktop& desk_;
  int writes_ = 0;
};

TEST_F(CreateTest, BriefGoneFromTheEditorAfterTheRestoreIsNotSent) {
  loadHome();
  ASSERT_FALSE(saved.empty());
  EditorEmptiedAtTheRestore emptying(p(), desk);
  const auto o = testsupport::runInProcess(
      [&](auto& in, auto& out, auto& err) { return run(emptying, in, out, err); },
      request().dump());
  EXPECT_EQ(o.status, kFailed);
  EXPECT_EQ(o.err, "未能确认消息草稿，已停止发送。");
  EXPECT_EQ(desk.log().pasteboardWrites(), (std::vector<Items>{{briefItem()}, saved}));
  EXPECT_EQ(desk.pasteboard(), saved);
  EXPECT_EQ(desk.log().events(),
            join({clickOn("wb-new-task"), clickOn("wb-picker"), clickOn("wb-menu-corvane"),
                  clickOn("wb-editor"), stroke(9, "0x100000")}));
  EXPECT_FALSE(desk.shown("wb-sent"));
}

// What one stop leaves: its message and exit status, and the composer empty or holding the
// brief as a draft (or not opened at all).
enum class Left { NoHome, Empty, Draft };
struct Stop {
  const char* name;
  std::function<void(simdesk::Scene&)> change;  // made to the scene before it is loaded
  std::function<void(simdesk::Desktop&)> edit;  // made to the desktop once it is loaded
  const char* message;
  int status;
  Left left;
  const char* brief = kBrief;
  // Whether the user's pasteboard can be back: a desktop that refuses every write refuses the
  // restore too, after the clear that came before the brief.
  bool pasteboardBack = true;
};
void PrintTo(const Stop& s, std::ostream* os) {
  *os << s.name;
}

class CreateStop : public CreateTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(CreateStop, LosesNothingAndExitsWithTheStatusOfItsMoment) {
  const Stop& c = GetParam();
  loadHome(c.change);
  if (c.edit) c.edit(desk);
  Outcome o = create(request(c.brief ? std::optional<std::string>(c.brief) : std::nullopt));
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.err, c.message);
  EXPECT_EQ(o.out, "");
  // The user's pasteboard is back whatever happened; where the desktop refuses writes, the
  // restore was at least tried.
  const simdesk::Log log = desk.log();
  if (c.pasteboardBack) {
    EXPECT_EQ(desk.pasteboard(), saved);
  } else {
    // The restore is the tool's last request (the run's outcome is noted after it).
    const auto asked = testsupport::actionsBy(log, "agent-courier");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().op, "writePasteboard");
    EXPECT_EQ(asked.back().items, saved);
  }
  switch (c.left) {
    case Left::NoHome:
      EXPECT_FALSE(desk.find("wb-editor"));
      break;
    case Left::Empty:
      EXPECT_EQ(editor(), "");
      break;
    case Left::Draft:
      EXPECT_EQ(editor(), c.brief);
      break;
  }
  EXPECT_FALSE(desk.shown("wb-sent"));
}

// The picker's menu is told by its role or its subrole as well as by a class that speaks of a
// popover: each alone is enough for its item to be chosen.
class MenuKind : public CreateTest,
                 public ::testing::WithParamInterface<std::function<void(simdesk::NodeSpec&)>> {};

TEST_P(MenuKind, ItemOfTheMenuIsChosen) {
  loadHome([](simdesk::Scene& s) {
    auto* menu = findNode(s, "wb-picker-menu");
    ASSERT_TRUE(menu);
    std::erase_if(menu->attrs, [](const simdesk::Attr& a) { return a.name == "AXDOMClassList"; });
    menu->classes({"cr-workspace-picker-list"});
    GetParam()(*menu);
  });
  Outcome o = create();
  EXPECT_EQ(o.status, kDone) << o.err;
  EXPECT_EQ(desk.log().events(),
            join({clickOn("wb-new-task"), clickOn("wb-picker"), clickOn("wb-menu-corvane"),
                  clickOn("wb-editor"), stroke(9, "0x100000"), stroke(49), stroke(51),
                  clickOn("wb-home-send")}));
}

INSTANTIATE_TEST_SUITE_P(
    ByRoleOrSubrole, MenuKind,
    ::testing::Values([](simdesk::NodeSpec& menu) { menu.subrole("AXApplicationDialog"); },
                      [](simdesk::NodeSpec& menu) { menu.role = "AXListBox"; }),
    [](const auto& info) { return info.index == 0 ? "DialogSubrole" : "ListBoxRole"; });

// A reaction for this key on the node that does nothing: the client ignores the key.
void ignoreKey(simdesk::Scene& s, const std::string& key, uint16_t code, uint64_t flags) {
  auto* n = findNode(s, key);
  ASSERT_TRUE(n) << key;
  n->onKey(code, flags, {simdesk::call([](simdesk::Context&) {})});
}
void dropAttr(simdesk::Scene& s, const std::string& key, const std::string& name) {
  auto* n = findNode(s, key);
  ASSERT_TRUE(n) << key;
  std::erase_if(n->attrs, [&](const simdesk::Attr& a) { return a.name == name; });
}
void setAttr(simdesk::Scene& s, const std::string& key, const std::string& name,
             platform::Value v) {
  dropAttr(s, key, name);
  findNode(s, key)->set(name, std::move(v));
}

constexpr const char* kMissing = "客户端未显示所需的项目或会话控件。";

INSTANTIATE_TEST_SUITE_P(
    WorkBuddy, CreateStop,
    ::testing::Values(
        Stop{"DraftInTheComposer",
             {},
             [](simdesk::Desktop& d) { d.set("wb-task-input", "AXValue", "还没发出去的想法"); },
             "客户端有未发送的草稿，请先保存草稿。",
             kFailed,
             Left::NoHome},
        // Without "新建任务" the second label is taken: here a task of that name, which opens
        // no picker.
        Stop{"NoNewTaskControl",
             {},
             [](simdesk::Desktop& d) { d.remove("wb-new-task"); },
             "未进入空白任务的项目选择页。",
             kFailed,
             Left::NoHome},
        Stop{"NoNewTaskControlAtAll",
             {},
             [](simdesk::Desktop& d) {
               d.remove("wb-new-task");
               d.remove("wb-task-3");
             },
             kMissing,
             kFailed,
             Left::NoHome},
        Stop{"TwoMenuItemsNamedLikeTheProject",
             [](simdesk::Scene& s) {
               findNode(s, "wb-picker-menu")
                   ->child(node("AXButton", "wb-menu-corvane-2")
                               .title("corvane")
                               .frame(364, 332, 300, 32));
             },
             {},
             kMissing,
             kFailed,
             Left::Empty},
        Stop{"ProjectNamedOutsideAnyMenu",
             [](simdesk::Scene& s) {
               setAttr(s, "wb-picker-menu", "AXDOMClassList",
                       platform::Value::List{"cr-workspace-picker-list"});
             },
             {},
             kMissing,
             kFailed,
             Left::Empty},
        Stop{"PickerThatNeverShowsTheProject",
             [](simdesk::Scene& s) {
               findNode(s, "wb-menu-corvane")->reactions.clear();
               CreateTest::react(s, "wb-menu-corvane", simdesk::Trigger::Press,
                                 {simdesk::hide("wb-picker-menu")});
             },
             {},
             "未确认新任务已选中此项目。",
             kFailed,
             Left::Empty},
        Stop{"NoMessage", {}, {}, "新会话输入框未就绪或已有草稿。", kFailed, Left::NoHome, nullptr},
        Stop{"PasteboardThatRefusesTheBrief",
             {},
             [](simdesk::Desktop& d) { d.refusePasteboardWrites(true); },
             "无法将说明填入新会话。",
             kFailed,
             Left::Empty,
             kBrief,
             false},
        Stop{"PasteIgnored",
             [](simdesk::Scene& s) { ignoreKey(s, "wb-editor", 9, platform::kFlagCommand); },
             {},
             "未能核对输入框中的项目说明。",
             kFailed,
             Left::Empty},
        Stop{"FocusLostAfterThePaste",
             [](simdesk::Scene& s) {
               CreateTest::react(s, "wb-editor", simdesk::Trigger::ValueWrite,
                                 {simdesk::focus("wb-model")});
             },
             {},
             "WorkBuddy 输入框焦点已变化。",
             kFailed,
             Left::Draft},
        Stop{"TrailingSpaceIgnored",
             [](simdesk::Scene& s) { ignoreKey(s, "wb-editor", 49, 0); },
             {},
             "WorkBuddy 未确认简报的末尾编辑，请核对草稿。",
             kFailed,
             Left::Draft},
        Stop{"SendButtonOfNoProjectComposer",
             [](simdesk::Scene& s) {
               setAttr(s, "wb-home-send", "AXDOMClassList", platform::Value::List{"send-btn"});
             },
             {},
             "未找到 WorkBuddy 当前项目输入框的发送按钮。",
             kFailed,
             Left::Draft},
        Stop{"SendButtonThatStaysDisabled",
             [](simdesk::Scene& s) { findNode(s, "wb-home-send")->enabledBy.clear(); },
             {},
             "WorkBuddy 的发送按钮尚未启用，请核对草稿。",
             kFailed,
             Left::Draft},
        // The click itself fails after the send action began: the host must take it as sent.
        Stop{"SendButtonThatCannotBeClicked",
             [](simdesk::Scene& s) { dropAttr(s, "wb-home-send", "AXPosition"); },
             {},
             "客户端控件当前不可点击。",
             kFailedAfterSend,
             Left::Draft}),
    [](const auto& info) { return std::string(info.param.name); });

// A brief that ends with a line break: the typed space lands in its last, empty paragraph, so
// the editor shows the brief as written followed by the space; that is taken as the trailing
// edit, the space taken back, and the brief sent exactly.
class BriefEndingWithALineBreak : public CreateTest,
                                  public ::testing::WithParamInterface<const char*> {};

TEST_P(BriefEndingWithALineBreak, IsSentExactlyAsWritten) {
  const auto sentValue = loadHomeRecordingTheSend();
  Outcome o = create(request(GetParam()));
  EXPECT_EQ(o.status, kDone) << o.err;
  EXPECT_EQ(*sentValue, GetParam());
  EXPECT_EQ(desk.log().events(),
            join({clickOn("wb-new-task"), clickOn("wb-picker"), clickOn("wb-menu-corvane"),
                  clickOn("wb-editor"), stroke(9, "0x100000"), stroke(49), stroke(51),
                  clickOn("wb-home-send")}));
  EXPECT_EQ(desk.pasteboard(), saved);
}

std::string briefName(const ::testing::TestParamInfo<const char*>& info) {
  static const char* const names[] = {"OneLineFeed", "CarriageReturnsAndLineFeeds", "TwoLineFeeds"};
  return names[info.index];
}
INSTANTIATE_TEST_SUITE_P(Briefs, BriefEndingWithALineBreak,
                         ::testing::Values("先读 README。\n", "第一段\r\n\r\n第二段\r\n",
                                           "brief\n\n"),
                         briefName);

// Two projects of the name in the sidebar: the picker showing the name is no proof, so the
// project is chosen in the picker's menu by the folder its item carries; when no item carries
// it, the run stops before anything is pasted.
struct Namesake {
  const char* name;
  const char* pickerShows;
  bool menuItemCarriesFolder;
  const char* message;         // "" when the brief is sent
  bool choiceIgnored = false;  // the client does nothing when the project's item is pressed
};
void PrintTo(const Namesake& n, std::ostream* os) {
  *os << n.name;
}
class SameNameProjects : public CreateTest, public ::testing::WithParamInterface<Namesake> {};

TEST_P(SameNameProjects, AreToldApartByTheFolderOrNotUsed) {
  const Namesake& c = GetParam();
  loadHome([&](simdesk::Scene& s) {
    findNode(s, "wb-projects")
        ->child(node("AXButton", "wb-project-corvane-work")
                    .title("corvane")
                    .help("/Users/mei/Work/corvane")
                    .frame(8, 340, 244, 28));
    // The other project's item comes first in the menu, and is told by nothing but its name.
    auto* menu = findNode(s, "wb-picker-menu");
    menu->children.insert(menu->children.begin() + 2, node("AXButton", "wb-menu-corvane-work")
                                                          .title("corvane")
                                                          .help("/Users/mei/Work/corvane")
                                                          .frame(364, 332, 300, 32));
    if (c.menuItemCarriesFolder)
      findNode(s, "wb-menu-corvane")->help("/Users/mei/Projects/corvane");
    if (c.choiceIgnored) findNode(s, "wb-menu-corvane")->reactions.clear();
    setAttr(s, "wb-picker", "AXTitle", c.pickerShows);
  });
  Outcome o = create();
  EXPECT_EQ(o.err, c.message);
  if (*c.message) {
    EXPECT_EQ(o.status, kFailed);
    EXPECT_EQ(desk.log().count("writePasteboard"), 0);
    EXPECT_FALSE(desk.shown("wb-sent"));
  } else {
    EXPECT_EQ(o.status, kDone);
    EXPECT_EQ(desk.log().events(),
              join({clickOn("wb-new-task"), clickOn("wb-picker"), clickOn("wb-menu-corvane"),
                    clickOn("wb-editor"), stroke(9, "0x100000"), stroke(49), stroke(51),
                    clickOn("wb-home-send")}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    WorkBuddy, SameNameProjects,
    ::testing::Values(Namesake{"PickerShowingTheNameIsNotTaken", "corvane", false, kSameName},
                      Namesake{"MenuItemsWithoutFolder", "notes", false, kSameName},
                      Namesake{"MenuItemOfTheFolderChosen", "corvane", true, ""},
                      Namesake{"MenuItemOfTheFolderChosenFromAnother", "notes", true, ""},
                      // The picker showed the name before the choice, so only the menu closing
                      // on the chosen item shows that the choice was taken.
                      Namesake{"ChoiceIgnoredUnderTheNameShown", "corvane", true,
                               "未确认新任务已选中此项目。", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A page with two text areas has no one composer, and either may hold the user's draft: a
// draft in either stops the run before anything is done.
class DraftInATextArea : public CreateTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DraftInATextArea, StopsTheRunBeforeAnyAct) {
  const char* key = GetParam();
  loadHome([](simdesk::Scene& s) {
    findNode(s, "wb-task-composer")
        ->child(node("AXTextArea", "wb-second-input").value("").frame(290, 600, 960, 50));
  });
  desk.set(key, "AXValue", "还没发出去的想法");
  desk.clearLog();
  Outcome o = create();
  EXPECT_EQ(o.status, kFailed);
  EXPECT_EQ(o.err, "客户端有未发送的草稿，请先保存草稿。");
  EXPECT_EQ(desk.log().events(), Events{});
  EXPECT_EQ(desk.attribute(key, "AXValue"), platform::Value("还没发出去的想法"));
}

INSTANTIATE_TEST_SUITE_P(WorkBuddy, DraftInATextArea,
                         ::testing::Values("wb-task-input", "wb-second-input"),
                         [](const auto& info) { return testsupport::caseName(info.param); });

// The user switches to another application just before each of the run's front checks in
// turn: the run stops there with the focus message (the first check is the start-up's wait for
// the front), posts nothing after the switch, gives the pasteboard back, and exits with 3 only
// when the switch comes at the send click's own check, after the send action began.
TEST_F(CreateTest, UserSwitchingAppsAtEachFrontCheck) {
  loadHome();
  ASSERT_EQ(create().status, kDone);
  const int64_t checks = desk.log().count("frontmostApplication");
  ASSERT_GT(checks, 5);

  for (int64_t n = 1; n <= checks; ++n) {
    SCOPED_TRACE("front check " + std::to_string(n) + " of " + std::to_string(checks));
    simdesk::Desktop fresh;
    ASSERT_FALSE(fresh.loadFile(testsupport::scenePath("workbuddy-home.json"), bundleRoot));
    const Items before = fresh.pasteboard();
    fresh.userActivateAtFrontQuery("agent-courier", n, *fresh.pidOf("workbuddy-beta"));
    const auto o = testsupport::runInProcess(
        [&](auto& in, auto& out, auto& err) {
          return run(fresh.platformFor("agent-courier"), in, out, err);
        },
        request().dump());

    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, n == 1 ? "客户端未在前台，请打开客户端后重试。"
                            : "客户端焦点已变化，请回到Corvane重试。");
    EXPECT_EQ(o.status, n == checks ? kFailedAfterSend : kFailed);
    EXPECT_EQ(fresh.pasteboard(), before);
    const simdesk::Log log = fresh.log();
    bool switched = false;
    for (const auto& e : log.entries()) {
      switched = switched || e.op == "user.activate";
      if (switched && (e.op == "postKey" || e.op == "postMouse")) {
        ADD_FAILURE() << "posted after the switch: " << e.op << " " << e.name;
      }
    }
    EXPECT_TRUE(switched);
    EXPECT_FALSE(fresh.shown("wb-sent"));
  }
}

}  // namespace
}  // namespace courier
