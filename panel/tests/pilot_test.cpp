// panel-pilot's run against the simulated desktop's open panel: acceptance, the key strokes it
// sends and withholds, what the client receives, and the result word.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "panel/client.h"
#include "panel/pilot.h"
#include "panel/pilot_error.h"
#include "panel_desk.h"
#include "platform/client.h"

namespace fs = std::filesystem;
using namespace simdesk;

namespace panel::testing {
namespace {

// Expected on stderr when no panel turned up. In the acceptance table it also marks an accepted
// case, since the run reaches this message after the argument and trust checks have let it
// through.
constexpr const char* kNoPanel = "未看到客户端的本地文件夹选择窗口。请从「本地项目」入口重试。";
// Checked in two places: as the error text of a whole run, and as the message of the PilotError
// that key() throws when called directly.
constexpr const char* kSwitched = "窗口已切换，已停止代选目录。";

class PilotTest : public PanelDesk {};

// Sets the folder the panel starts in and leaves the other options at their defaults, so the Go-to
// sheet is closed and the pilot has to open it by key stroke.
OpenPanelOptions showing(const std::string& folder) {
  OpenPanelOptions o;
  o.folder = folder;
  return o;
}
// With the sheet already up, the pilot needs neither Command-3 nor Command-Shift-G. Return is then
// the one stroke left, so a test can read an empty key log as proof that Return was withheld.
OpenPanelOptions sheetUp(const std::string& folder) {
  OpenPanelOptions o = showing(folder);
  o.sheetOpen = true;
  return o;
}
// The delay leaves a gap between the stroke that asks for the sheet and the sheet itself, in which
// a test can let the user act.
OpenPanelOptions slowSheet(const std::string& folder, double seconds) {
  OpenPanelOptions o = showing(folder);
  o.sheetDelay = seconds;
  return o;
}

// Checks that come before the screen is looked at, and how far each run got: no desktop request
// at all, only the trust check, or a look at the screen. Accepted cases wait in vain for a panel
// (none is open), which proves every check let them through.
TEST_F(PilotTest, AcceptsOnlyTheRightClientFolderAndMode) {
  enum Reach { kNothing, kTrust, kScreen };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* message;
    Reach reach;
    bool untrusted = false;
    bool bundleMoves = false;  // the user moves Moving.app away while the tool checks its right
  } cases[] = {
      {"two arguments",
       {"{root}/Apps/WorkBuddy.app", "{root}/home/Projects/alpha"},
       "缺少项目目录。",
       kNothing},
      {"four arguments",
       {"{root}/Apps/WorkBuddy.app", "{root}/home/Projects/alpha", "adapter", "x"},
       "缺少项目目录。",
       kNothing},
      {"TRAE in adapter mode",
       {"{root}/Apps/TRAE.app", "{root}/home/Projects/alpha", "adapter"},
       kNoPanel,
       kScreen},
      {"TRAE in prefill mode",
       {"{root}/Apps/TRAE.app", "{root}/home/Projects/alpha", "prefill"},
       "无法识别接入的客户端。",
       kNothing},
      {"TRAE with Adapter capitalised",
       {"{root}/Apps/TRAE.app", "{root}/home/Projects/alpha", "Adapter"},
       "无法识别接入的客户端。",
       kNothing},
      {"WorkBuddy with any word",
       {"{root}/Apps/WorkBuddy.app", "{root}/home/Projects/alpha", "x"},
       kNoPanel,
       kScreen},
      {"Qwen in adapter mode",
       {"{root}/Apps/Qwen.app", "{root}/home/Projects/alpha", "adapter"},
       kNoPanel,
       kScreen},
      {"another client",
       {"{root}/Apps/Notes.app", "{root}/home/Projects/alpha", "adapter"},
       "无法识别接入的客户端。",
       kNothing},
      {"a bundle without identifier",
       {"{root}/Apps/Plain.app", "{root}/home/Projects/alpha", "adapter"},
       "无法识别接入的客户端。",
       kNothing},
      {"a missing bundle",
       {"{root}/Apps/Gone.app", "{root}/home/Projects/alpha", "adapter"},
       "无法识别接入的客户端。",
       kNothing},
      {"an Info.plist nested past the bound",
       {"{root}/Apps/Deep.app", "{root}/home/Projects/alpha", "adapter"},
       "无法识别接入的客户端。",
       kNothing},
      {"an Info.plist that is a FIFO",
       {"{root}/Apps/Fifo.app", "{root}/home/Projects/alpha", "adapter"},
       "无法识别接入的客户端。",
       kNothing},
      {"a relative folder",
       {"{root}/Apps/WorkBuddy.app", "home/Projects/alpha", "adapter"},
       "项目文件夹不可用。",
       kNothing},
      {"a missing folder",
       {"{root}/Apps/WorkBuddy.app", "{root}/home/Projects/none", "adapter"},
       "项目文件夹不可用。",
       kNothing},
      {"a file",
       {"{root}/Apps/WorkBuddy.app", "{root}/home/Projects/notes.txt", "adapter"},
       "项目文件夹不可用。",
       kNothing},
      // Both exist, but a path that is not UTF-8 cannot be given to the client.
      {"a folder whose name is not UTF-8",
       {"{root}/Apps/WorkBuddy.app", "{root}/home/Projects/bad\xffname", "adapter"},
       "项目文件夹不可用。",
       kNothing},
      {"a bundle whose path is not UTF-8",
       {"{root}/Apps/Work\xff.app", "{root}/home/Projects/alpha", "adapter"},
       "无法识别接入的客户端。",
       kNothing},
      {"an untrusted tool",
       {"{root}/Apps/WorkBuddy.app", "{root}/home/Projects/alpha", "adapter"},
       "请在「系统设置 → 隐私与安全性 → 辅助功能」允许Corvane，再重试。",
       kTrust,
       true},
      {"a bundle that cannot be canonicalised",
       {"{root}/Moving.app", "{root}/home/Projects/alpha", "adapter"},
       "客户端已移动，请重新检测。",
       kTrust,
       false,
       true},
      // Two faults at once: the earlier check speaks.
      {"another client and a relative folder",
       {"{root}/Apps/Notes.app", "home/Projects/alpha", "adapter"},
       "无法识别接入的客户端。",
       kNothing},
      {"a missing folder on an untrusted tool",
       {"{root}/Apps/WorkBuddy.app", "{root}/home/Projects/none", "adapter"},
       "项目文件夹不可用。",
       kNothing,
       true},
      {"a bundle moving away from an untrusted tool",
       {"{root}/Moving.app", "{root}/home/Projects/alpha", "adapter"},
       "请在「系统设置 → 隐私与安全性 → 辅助功能」允许Corvane，再重试。",
       kTrust,
       true,
       true},
  };
  load(clients());
  // WorkBuddy's identifier in an Info.plist nested deeper than the parser's stack allows, and
  // an Info.plist that is a FIFO (no writer ever comes).
  fs::create_directories(root / "Apps/Deep.app/Contents");
  std::ofstream deep(root / "Apps/Deep.app/Contents/Info.plist");
  deep << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>"
       << platform::kWorkBuddyIdentifier << "</string><key>Deep</key>";
  for (int i = 0; i < 175'000; ++i) deep << "<array>";
  for (int i = 0; i < 175'000; ++i) deep << "</array>";
  deep << "</dict></plist>";
  deep.close();
  fs::create_directories(root / "Apps/Fifo.app/Contents");
  ASSERT_EQ(mkfifo((root / "Apps/Fifo.app/Contents/Info.plist").c_str(), 0600), 0);
  fs::create_directories(root / "home/Projects/bad\xffname");
  fs::create_directories(root / "Apps/Work\xff.app/Contents");
  fs::copy_file(root / "Apps/WorkBuddy.app/Contents/Info.plist",
                root / "Apps/Work\xff.app/Contents/Info.plist");
  for (const auto& c : cases) {
    desk.clearLog();
    desk.setTrusted("panel-pilot", !c.untrusted);
    fs::create_directories(root / "Moving.app/Contents");
    fs::copy_file(root / "Apps/WorkBuddy.app/Contents/Info.plist",
                  root / "Moving.app/Contents/Info.plist", fs::copy_options::overwrite_existing);
    fs::remove_all(root / "Moved.app");
    Interposer interposer(desk.platformFor("panel-pilot"));
    if (c.bundleMoves)
      interposer.onTrust = [&] { fs::rename(root / "Moving.app", root / "Moved.app"); };
    PilotRun run = pilot(c.args, interposer);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, std::string(c.message) + "\n") << c.what;
    EXPECT_EQ(desk.log().count("isProcessTrusted") > 0, c.reach >= kTrust) << c.what;
    EXPECT_EQ(desk.log().count("frontmostApplication") > 0, c.reach == kScreen) << c.what;
    EXPECT_TRUE(keys().empty()) << c.what;
  }
}

// One row of the flow table: the panel variant and arguments going in, and the strokes, output,
// presses and delivery expected to come out.
struct Flow {
  const char* name;
  const char* app;     // scene key
  const char* bundle;  // {root}/Apps/<bundle>.app
  const char* mode;
  const char* folder;                // under {root}/home
  void (*panel)(OpenPanelOptions&);  // the panel's variant, or none
  // The complete expected key log in order, with a down and an up event per stroke. Three strokes
  // make six entries, and an extra or missing event fails the comparison.
  std::vector<std::string> keys;
  const char* out;  // or the failure message, with status 1
  // Counts attempts on the default button, not deliveries: PanelStaysOpenAfterThePress expects 1
  // press although the client receives nothing.
  int okPresses;
  bool received;  // the client was told the folder
};

// The field exists in this flow but lies outside a sheet, so the pilot must report it as not open
// instead of writing the path there and sending Return.
const char* kNoField = "目录输入框没有打开，请在客户端确认本地文件夹窗口后重试。";

// The strokes follow from mode and panel state. Adapter mode on a list view with no sheet takes
// all three: Command-3, Command-Shift-G, Return. Column view drops Command-3, an open sheet leaves
// just Return, and prefill mode drops Command-3 as well. "selected" goes with a delivered folder;
// "prepared" means the path was entered but the panel is left to the user.
const Flow kFlows[] = {
    {"AdapterFromListView", "wb", "WorkBuddy", "adapter", "Projects/alpha", nullptr,
     join({kCommand3, kCommandShiftG, kReturn}), "selected", 1, true},
    {"AdapterInColumnView", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.columnView = true; }, join({kCommandShiftG, kReturn}), "selected",
     1, true},
    {"AdapterWithSheetOpenInColumnView", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.sheetOpen = o.columnView = true; }, kReturn, "selected", 1, true},
    // No Command-3 while the sheet is up, so the list view shows no selection to confirm.
    {"AdapterWithSheetOpenInListView", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.sheetOpen = true; }, kReturn, "prepared", 0, false},
    {"AdapterWithTrailingSlash", "wb", "WorkBuddy", "adapter", "Projects/alpha/", nullptr,
     join({kCommand3, kCommandShiftG, kReturn}), "selected", 1, true},
    {"AdapterWithComboBoxField", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.comboBox = true; }, join({kCommand3, kCommandShiftG, kReturn}),
     "selected", 1, true},
    {"AdapterWithSlowSheet", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.sheetDelay = 1.5; }, join({kCommand3, kCommandShiftG, kReturn}),
     "selected", 1, true},
    {"TraeInAdapterMode", "trae", "TRAE", "adapter", "Projects/beta", nullptr,
     join({kCommand3, kCommandShiftG, kReturn}), "selected", 1, true},
    {"PrefillFromListView", "wb", "WorkBuddy", "prefill", "Projects/alpha", nullptr,
     join({kCommandShiftG, kReturn}), "prepared", 0, false},
    {"PrefillWithSheetOpen", "qwen", "Qwen", "anything", "Projects/alpha",
     [](OpenPanelOptions& o) { o.sheetOpen = true; }, kReturn, "prepared", 0, false},
    {"PanelStaysOpenAfterThePress", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.staysOpen = true; }, join({kCommand3, kCommandShiftG, kReturn}),
     "prepared", 1, false},
    {"SelectionWithASibling", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.selectSibling = true; },
     join({kCommand3, kCommandShiftG, kReturn}), "prepared", 0, false},
    {"FieldOutsideASheet", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.fieldInPanel = true; }, join({kCommand3, kCommandShiftG}),
     kNoField, 0, false},
    // The panel takes its time to close: seen gone within the 3 s, or left for the user.
    {"PanelClosesWithinThreeSeconds", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.closeDelay = 2.5; }, join({kCommand3, kCommandShiftG, kReturn}),
     "selected", 1, true},
    {"PanelClosesAfterThreeSeconds", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.closeDelay = 3.5; }, join({kCommand3, kCommandShiftG, kReturn}),
     "prepared", 1, false},
    // A disabled default button is never pressed; one that enables late is.
    {"DefaultButtonStaysDisabled", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.buttonDisabled = true; },
     join({kCommand3, kCommandShiftG, kReturn}), "prepared", 0, false},
    {"DefaultButtonEnabledLate", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.enableDelay = 2; }, join({kCommand3, kCommandShiftG, kReturn}),
     "selected", 1, true},
    // The panel shows the folder but selects its sibling: pressing would deliver the sibling.
    {"SelectionOtherThanTheShownFolder", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.selectElsewhere = true; },
     join({kCommand3, kCommandShiftG, kReturn}), "prepared", 0, false},
    {"PanelAttachedAsASheet", "wb", "WorkBuddy", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.attachedSheet = true; },
     join({kCommand3, kCommandShiftG, kReturn}), "selected", 1, true},
    {"GoToSheetClosesLate", "qwen", "Qwen", "adapter", "Projects/alpha",
     [](OpenPanelOptions& o) { o.goToDelay = 1.5; }, join({kCommand3, kCommandShiftG, kReturn}),
     "selected", 1, true},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const Flow& f, std::ostream* os) {
  *os << f.name;
}

class PilotFlow : public PanelDesk, public ::testing::WithParamInterface<Flow> {};

// Runs one row and compares the pilot's output, the desktop's log and the client's state, so that
// a right result word cannot hide a wrong stroke or delivery.
TEST_P(PilotFlow, StrokesPressesAndResult) {
  const Flow& f = GetParam();
  Scene scene = clients();
  // The pilot stops when its client is not in front, and the scene starts with "wb" there, so the
  // trae and qwen rows need their own application brought forward.
  scene.front = f.app;
  load(scene);
  OpenPanelOptions options;
  // The variant is applied before the two fields below, so a row can change the panel's behaviour
  // but not its start folder or the text field the test reads later.
  if (f.panel) f.panel(options);
  // The panel starts in the home folder, above Projects. A result naming alpha or beta therefore
  // has to come from the path the pilot entered.
  options.folder = folder("");
  options.folderText = std::string(f.app) + "-folder";
  openPanel(f.app, options);

  PilotRun run = pilot({bundle(f.bundle), folder(f.folder), f.mode});

  // Both result words count as success with status 0. Any other text in `out` is a failure
  // message, which turns the expected status to 1 and moves the comparison from stdout to stderr.
  const bool succeeds = f.out == std::string("selected") || f.out == std::string("prepared");
  EXPECT_EQ(run.status, succeeds ? 0 : 1);
  EXPECT_EQ(succeeds ? run.out : run.err, std::string(f.out) + "\n") << run.err;
  EXPECT_EQ(keys(), f.keys);
  EXPECT_EQ(desk.log().presses("openPanel.ok"), f.okPresses);

  // Two spellings of the folder are checked: the client receives the canonical path, while the
  // Go-to field gets the path as passed in, ending in a slash.
  const std::string canonical = fs::canonical(folder(f.folder)).string();
  std::string typed = folder(f.folder);
  // A slash is added just where it is missing, so Projects/alpha and Projects/alpha/ both expect a
  // text ending in Projects/alpha/ and a doubled slash would fail.
  if (typed.back() != '/') typed += '/';
  // The key-down event of Return in the expected strokes decides whether the panel should have
  // taken a text. FieldOutsideASheet is the row without it, and there nothing may have been
  // entered.
  const bool returned = std::find(f.keys.begin(), f.keys.end(), kReturn[0]) != f.keys.end();
  if (returned)
    EXPECT_EQ(typed_, std::vector<std::string>{typed}) << "entered with exactly one trailing /";
  else
    EXPECT_TRUE(typed_.empty());
  // Values written by attribute are collected apart from `typed_`, which holds what the Go-to
  // field handed over. Together they show one write with the right text and one entry of it.
  std::vector<platform::Value> written;  // what the pilot wrote into the path field
  const Log log = desk.log();
  for (const auto& e : log.entries())
    if (e.op == "setAttribute" && e.key == "openPanel.path") written.push_back(e.value);
  // FieldOutsideASheet is the row that ends after these two strokes; the other rows must show
  // exactly one write to the path field.
  if (f.keys != join({kCommand3, kCommandShiftG})) {
    EXPECT_EQ(written, std::vector<platform::Value>{platform::Value(typed)});
  }

  auto shown = desk.attribute(options.folderText, "AXValue");
  // Delivery is checked from both ends: the callback must have fired once, for the right process,
  // and the client's own text field must show the same canonical path.
  if (f.received) {
    EXPECT_EQ(chosen_,
              (std::vector<std::pair<platform::Pid, std::string>>{{pid(f.app), canonical}}));
    EXPECT_FALSE(desk.shown("openPanel"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, platform::Value(canonical));
  } else {
    EXPECT_TRUE(chosen_.empty());
    EXPECT_TRUE(desk.shown("openPanel")) << "the panel is left open for the user";
    // The pop-up must show the entered folder when the result is "prepared". The literal "alpha"
    // holds because the beta row is a delivered one; a new undelivered row with another folder
    // would need its own name here.
    if (succeeds) {
      EXPECT_EQ(desk.attribute("openPanel.where", "AXValue"), platform::Value("alpha"));
    }
  }
}

// The row's name becomes part of the test's name, as in
// Panels/PilotFlow.StrokesPressesAndResult/AdapterFromListView. GoogleTest requires these names to
// be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Panels, PilotFlow, ::testing::ValuesIn(kFlows),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder's name is stored decomposed on disk; the pop-up shows it composed.
TEST_F(PilotTest, DecomposedFolderNameMatchesTheComposedPopUp) {
  // The accent is a separate code point here, so the name takes six bytes where the composed form
  // takes five. A plain byte comparison with the pop-up would reject the right folder.
  const std::string decomposed = "Cafe\xCC\x81";  // "Café" with a combining acute accent
  fs::create_directories(folder("Projects/" + decomposed));
  load(clients());
  openPanel("wb", showing(folder("")));
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/" + decomposed), "adapter"});
  EXPECT_EQ(run.out, "selected\n") << run.err;
  EXPECT_EQ(desk.attribute("openPanel.where", "AXValue"), std::nullopt) << "the panel closed";
  ASSERT_EQ(chosen_.size(), 1u);
  // Normalising is for the comparison alone: the client must receive the path as it is spelled on
  // disk.
  EXPECT_EQ(chosen_[0].second, fs::canonical(folder("Projects/" + decomposed)).string());
}

// A folder given through a symbolic link: the panel goes to the folder the link leads to and
// shows that folder's name, which is the name checked, as the selection is checked by its path.
TEST_F(PilotTest, FolderGivenThroughALinkIsTheFolderItLeadsTo) {
  fs::create_directory_symlink(folder("Projects/alpha"), folder("alpha-link"));
  load(clients());
  openPanel("wb", showing(folder("")));
  PilotRun run = pilot({bundle("WorkBuddy"), folder("alpha-link"), "adapter"});
  EXPECT_EQ(run.out, "selected\n") << run.err;
  EXPECT_EQ(desk.log().presses("openPanel.ok"), 1);
  ASSERT_EQ(chosen_.size(), 1u);
  EXPECT_EQ(chosen_[0].second, fs::canonical(folder("Projects/alpha")).string());
}

TEST_F(PilotTest, PopUpThatCannotBeReadFailsTheCheck) {
  load(clients());
  openPanel("wb", showing(folder("")));
  // The fault covers one attribute of one control, so the path is still entered as usual and the
  // run fails at the check of the pop-up. An unreadable pop-up must count as a mismatch and lead
  // to no press.
  desk.fail("openPanel.where", Fault{Fault::Op::Read, "AXValue", platform::kAXErrorCannotComplete});
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"});
  EXPECT_EQ(run.err, "未能核对选中的目录，请在客户端检查后确认。\n");
  EXPECT_EQ(desk.log().presses("openPanel.ok"), 0);
}

TEST_F(PilotTest, RefusedPathWriteIsReportedWithoutReturn) {
  load(clients());
  // Because the sheet is up from the start, no stroke comes before the path write. The empty key
  // log below thus shows that Return was held back after the refusal.
  openPanel("wb", sheetUp(folder("")));
  desk.fail("openPanel.path", Fault{Fault::Op::Write, "AXValue", platform::kAXErrorFailure});
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"});
  EXPECT_EQ(run.err, "客户端没有接收项目目录。\n");
  EXPECT_TRUE(keys().empty());
}

// A copy of WorkBuddy installed elsewhere shows a panel and is frontmost: it is never taken, nor
// is anything of it read.
TEST_F(PilotTest, CopyFromAnotherLocationIsNeverTaken) {
  Scene scene = clients();
  // The copy carries the client's bundle identifier, so the location is what tells the two apart;
  // matching by identifier alone would take the wrong process.
  scene.add(app("wb-copy", "com.tencent.workbuddy.mac", (root / "Other/WorkBuddy.app"))
                .win(window("WorkBuddy", "wb-copy-main").frame(0, 0, 800, 600)));
  scene.front = "wb-copy";
  load(scene);
  openPanel("wb-copy", showing(folder("")));
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"});
  EXPECT_EQ(run.err, std::string(kNoPanel) + "\n");
  const Log log = desk.log();
  // frontmostApplication is exempt because its answer is the copy itself, which is in front. Every
  // other request of the tool must concern another process.
  for (const auto& e : log.entries())
    if (e.tool == "panel-pilot" && e.op != "frontmostApplication") {
      EXPECT_NE(e.pid, pid("wb-copy")) << e.op << " " << e.name;
    }
  EXPECT_TRUE(keys().empty());
}

// WorkBuddy restarts from the same bundle while the tool waits; the new process shows the panel
// and the tool moves to it.
TEST_F(PilotTest, CopyRestartedFromTheSameLocationIsTaken) {
  load(clients());
  const platform::Pid before = pid("wb");
  platform::Pid after = 0;
  // The callback falls into the pilot's wait for a panel. The restart comes first because the
  // activation needs the new pid and openPanel looks up "wb" by key; the new process must also be
  // in front before the pilot can send it strokes.
  desk.platformFor("test").runAfter(1.0, [&] {
    after = desk.restart(before).value_or(0);
    desk.userActivate(after);
    openPanel("wb", showing(folder("")));
  });
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"});
  EXPECT_EQ(run.out, "selected\n") << run.err;
  // `after` stays 0 when the callback did not run or the restart failed, so this stops the test
  // before the pid comparisons lose their meaning.
  ASSERT_NE(after, 0);
  EXPECT_NE(after, before);
  ASSERT_EQ(chosen_.size(), 1u);
  EXPECT_EQ(chosen_[0].first, after);
}

// The user switches to Notes while the Go-to sheet slides in: Return is never sent.
TEST_F(PilotTest, UserSwitchingAwayStopsBeforeTheNextKeyStroke) {
  load(clients());
  openPanel("wb", slowSheet(folder(""), 1.0));
  // The sheet takes 1.0 s and the switch comes at 0.5 s, so the first two strokes are already out
  // and Return is still to come. The pilot has to look at the front application again after
  // waiting for the sheet.
  desk.platformFor("test").runAfter(0.5, [&] { desk.userActivate(pid("notes")); });
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string(kSwitched) + "\n");
  EXPECT_EQ(keys(), join({kCommand3, kCommandShiftG})) << "nothing after the switch";
  EXPECT_EQ(desk.log().presses("openPanel.ok"), 0);
}

// Calls key() directly, without the rest of the run, to show that the stroke itself checks who is
// in front.
TEST_F(PilotTest, KeyStrokeWhileAnotherAppIsFrontPostsNothing) {
  struct Case {
    const char* what;
    void (*leave)(Desktop& desk, platform::Pid client, platform::Pid other);
  } cases[] = {
      {"another app frontmost",
       [](Desktop& desk, platform::Pid, platform::Pid other) { desk.userActivate(other); }},
      {"the client has quit",
       [](Desktop& desk, platform::Pid client, platform::Pid) { desk.quit(client); }},
  };
  for (const auto& c : cases) {
    // A new desktop for each case: the second one quits the client for good, and the postKey count
    // has to start from zero.
    Desktop fresh;
    ASSERT_FALSE(fresh.load(clients(), (root / "Apps")));
    platform::Platform& tool = fresh.platformFor("panel-pilot");
    const platform::Pid wb = *fresh.pidOf("wb");
    c.leave(fresh, wb, *fresh.pidOf("notes"));
    try {
      // A normal return means the stroke was let through, so the line after it records the
      // failure; the expected way out is the exception.
      key(tool, ClientHandle{wb, tool.applicationElement(wb)}, kGoToFolder);
      ADD_FAILURE() << c.what << ": the key stroke went out";
    } catch (const PilotError& e) {
      EXPECT_EQ(e.message, kSwitched) << c.what;
    }
    // Zero means that not even the key-down half was posted, which would otherwise leave a key
    // held.
    EXPECT_EQ(fresh.log().count("postKey"), 0) << c.what;
  }
}

// The host may name the bundle through a symbolic link; the running client is matched by the
// canonical location.
TEST_F(PilotTest, BundleNamedThroughALinkIsTheRunningClient) {
  load(clients());
  fs::create_directory_symlink(root / "Apps/WorkBuddy.app", root / "Link.app");
  openPanel("wb", showing(folder("")));
  // The pilot is given Link.app while the client runs from Apps/WorkBuddy.app. Comparing the paths
  // as text would find no running client.
  PilotRun run = pilot({(root / "Link.app"), folder("Projects/alpha"), "adapter"});
  EXPECT_EQ(run.out, "selected\n") << run.err;
  EXPECT_EQ(chosen_.size(), 1u);
}

// The user switches to Notes while the tool confirms the selection: the default button is not
// pressed, and the entered folder stays for the user.
TEST_F(PilotTest, SwitchBeforeThePressGivesPreparedWithoutPressing) {
  load(clients());
  openPanel("wb", showing(folder("")));
  Interposer interposer(desk.platformFor("panel-pilot"));
  interposer.afterRead = [&](const std::string& attribute) {
    // AXEnabled is read while the selection is being confirmed, so the switch lands after that
    // check has begun and before the press. The pilot must look at the front application once more
    // just before pressing.
    if (attribute == "AXEnabled") desk.userActivate(pid("notes"));
  };
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"}, interposer);
  // Unlike a switch before Return, which fails with kSwitched, a switch at this point is a
  // success: the folder has already been entered.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "prepared\n") << run.err;
  EXPECT_EQ(desk.log().presses("openPanel.ok"), 0);
  EXPECT_TRUE(desk.shown("openPanel"));
  EXPECT_TRUE(chosen_.empty());
}

// A press the panel refuses leaves the entered folder for the user: a result, not a failure.
TEST_F(PilotTest, RefusedPressGivesPrepared) {
  load(clients());
  openPanel("wb", showing(folder("")));
  desk.fail("openPanel.ok", Fault{Fault::Op::Action, "AXPress", platform::kAXErrorCannotComplete});
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "prepared\n");
  EXPECT_EQ(run.err, "");
  // The log counts the refused attempt. One press also shows that the pilot does not try again.
  EXPECT_EQ(desk.log().presses("openPanel.ok"), 1);
  EXPECT_TRUE(desk.shown("openPanel"));
  EXPECT_EQ(desk.attribute("openPanel.where", "AXValue"), platform::Value("alpha"));
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(PilotTest, PrefillWaitsAMinuteForThePanel) {
  load(clients());
  // The panel appears after 50 s, so a prefill run that gave up any sooner would report the
  // missing panel instead of "prepared".
  desk.platformFor("test").runAfter(50.0, [&] { openPanel("wb", showing(folder(""))); });
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/alpha"), "prefill"});
  EXPECT_EQ(run.out, "prepared\n") << run.err;
}

// The user clicks into the panel's file list right after the path was written.
TEST_F(PilotTest, FocusLeavingThePathFieldStopsBeforeReturn) {
  load(clients());
  openPanel("wb", sheetUp(folder("")));
  Interposer interposer(desk.platformFor("panel-pilot"));
  // The hook moves the focus between the path write and Return. A posted key goes to whatever
  // holds the focus, so without a second look Return would act on the file list.
  interposer.afterWrite = [&](const std::string& attribute) {
    if (attribute == "AXValue") desk.focus("openPanel.list");
  };
  PilotRun run = pilot({bundle("WorkBuddy"), folder("Projects/alpha"), "adapter"}, interposer);
  EXPECT_EQ(run.status, 1);
  // The client is still in front here, so the message differs from kSwitched: it was the focus
  // inside the panel that moved.
  EXPECT_EQ(run.err, "文件夹窗口已切换。\n");
  EXPECT_TRUE(keys().empty());
}

}  // namespace
}  // namespace panel::testing
