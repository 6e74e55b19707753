// The desktop's open panel itself: how a client opens it, what the column browser shows, and
// the user's ways out of the sheet and the panel.
#include <gtest/gtest.h>

#include <filesystem>

#include "panel_desk.h"
#include "platform/bundle.h"

namespace fs = std::filesystem;
using namespace simdesk;
using platform::Element;

namespace panel::testing {
namespace {

// Acts on the desktop through a platform of its own, "user-test", which keeps these keys and
// actions apart from those logged for panel-pilot. No test here runs the pilot.
class OpenPanelTest : public PanelDesk {
 protected:
  platform::Platform& user() { return desk.platformFor("user-test"); }
  Element handle(const Target& t) {
    // The process is taken to be the frontmost one, so this suits only elements of the client in
    // front. A missing node gives id 0 and not a crash, which leaves the failure to the caller's
    // check.
    return Element{&user(), desk.frontmost().value_or(0), desk.find(t).value_or(0)};
  }
  void press(uint16_t code, uint64_t flags) {
    // One stroke is a key-down followed by a key-up with the same flags.
    for (bool down : {true, false}) user().postKey({code, down, flags, ""});
  }
  // Opens the sheet with a Command-Shift stroke, sets the path as the field's value instead of
  // typing it, and submits with Return. Time is not advanced, so a sheet with a closing delay is
  // still open on return.
  void goTo(const std::string& text) {
    press(5, platform::kFlagCommand | platform::kFlagShift);
    // A failed assertion in a helper leaves only the helper: the path is not entered, but the
    // calling test runs on.
    ASSERT_TRUE(desk.find("openPanel.path"));
    desk.set("openPanel.path", "AXValue", text);
    press(36, 0);
  }
  // An attribute that is absent or not a list gives no elements, and entries of another type are
  // passed over.
  std::vector<Element> elements(const Element& e, const std::string& attribute) {
    std::vector<Element> out;
    auto answer = platform::copyAttribute(e, attribute);
    if (const auto* list = answer.value.as<platform::Value::List>())
      for (const auto& item : *list)
        if (const auto* element = item.as<Element>()) out.push_back(*element);
    return out;
  }
  // The paths of the rows each column selects, "-" for none, column by column.
  std::vector<std::string> selectedPerColumn() {
    std::vector<std::string> out;
    for (const auto& column : elements(handle("openPanel.browser"), "AXChildren")) {
      std::string paths;
      for (const auto& row : elements(column, "AXSelectedChildren")) {
        auto url = platform::copyAttribute(row, "AXURL");
        const auto* text = url.value.as<platform::Url>();
        // Several selected rows of one column are joined by a space, and a row without a usable
        // file URL shows as "?". An empty text afterwards therefore means that nothing was
        // selected.
        paths += (paths.empty() ? "" : " ") +
                 (text ? platform::pathOfFileUrl(text->text).value_or("?") : "?");
      }
      out.push_back(paths.empty() ? "-" : paths);
    }
    return out;
  }
};

// Goes the client's whole way: the button's hook opens the panel, the sheet changes the folder,
// and the default button reports it. The report is seen in three places: the form's text, the
// recorded choice and the client's own note.
TEST_F(OpenPanelTest, ClientButtonOpensThePanelAndTheChoiceReachesTheForm) {
  load(clients());
  ASSERT_EQ(platform::performAction(handle("wb-add"), "AXPress"), platform::kAXErrorSuccess);
  ASSERT_TRUE(desk.shown("openPanel"));
  EXPECT_EQ(desk.attribute("openPanel", "AXIdentifier"), platform::Value("open-panel"));
  EXPECT_EQ(desk.attribute("openPanel", "AXSubrole"), platform::Value("AXDialog"));
  goTo(folder("Projects/beta"));
  EXPECT_EQ(desk.attribute("openPanel.where", "AXValue"), platform::Value("beta"));
  // No closing delay is set for this panel, so the sheet is gone without advancing the time.
  EXPECT_FALSE(desk.find("openPanel.sheet"));
  ASSERT_EQ(platform::performAction(handle("openPanel.ok"), "AXPress"), platform::kAXErrorSuccess);
  EXPECT_FALSE(desk.shown("openPanel"));
  // The report carries the canonical path. Without the same step here, a symbolic link in the
  // root's path would make the comparison fail.
  const std::string beta = fs::canonical(folder("Projects/beta")).string();
  EXPECT_EQ(desk.attribute("wb-folder", "AXValue"), platform::Value(beta));
  EXPECT_EQ(chosen_, (std::vector<std::pair<platform::Pid, std::string>>{{pid("wb"), beta}}));
  EXPECT_TRUE(desk.shown("wb-chosen")) << "the client's own reaction to the report";
}

TEST_F(OpenPanelTest, ColumnViewSelectsTheFolderAndEachAncestor) {
  load(clients());
  openPanel("wb", {});
  press(20, platform::kFlagCommand);
  ASSERT_TRUE(desk.shown("openPanel.browser"));
  EXPECT_FALSE(desk.shown("openPanel.list"));
  // The trailing slash is deliberate input: the selection must be the same as for the bare folder
  // path.
  goTo(folder("Projects/alpha/"));
  std::vector<std::string> expected;
  fs::path alpha = fs::canonical(folder("Projects/alpha"));
  // Climbs from alpha and inserts at the front, so the outermost folder comes first; the root
  // itself selects nothing and is left out. For /r/Projects/alpha this gives /r, /r/Projects and
  // /r/Projects/alpha, one per column.
  for (fs::path at = alpha; at != at.root_path(); at = at.parent_path())
    expected.insert(expected.begin(), at.string());
  expected.push_back("-");  // alpha's own column: src, unselected
  EXPECT_EQ(selectedPerColumn(), expected);
}

TEST_F(OpenPanelTest, SheetStaysForAMissingFolderAndEscapeClosesIt) {
  load(clients());
  openPanel("wb", {});
  // Kept for comparison, because a refused path must leave the shown location as it was.
  const auto before = desk.attribute("openPanel.where", "AXValue");
  goTo(folder("Projects/none"));
  EXPECT_TRUE(desk.shown("openPanel.sheet"));
  EXPECT_EQ(desk.attribute("openPanel.where", "AXValue"), before);
  // Escape is taken by the sheet alone; the panel behind it has to survive.
  press(53, 0);
  EXPECT_FALSE(desk.find("openPanel.sheet"));
  EXPECT_TRUE(desk.shown("openPanel"));
}

TEST_F(OpenPanelTest, CancelClosesThePanelAndTellsTheClientNothing) {
  load(clients());
  openPanel("wb", {});
  ASSERT_EQ(platform::performAction(handle("openPanel.cancel"), "AXPress"),
            platform::kAXErrorSuccess);
  EXPECT_FALSE(desk.shown("openPanel"));
  EXPECT_TRUE(chosen_.empty());
  // The note appears on the client's folderChosen signal, so this rules out a signal as well as a
  // recorded choice.
  EXPECT_FALSE(desk.shown("wb-chosen"));
}

// The pop-up names alpha while the selection is on beta, and confirming delivers beta. The shown
// location alone does not tell which folder the client will get.
TEST_F(OpenPanelTest, ConfirmingDeliversTheSelectedItemNotTheShownFolder) {
  load(clients());
  OpenPanelOptions options;
  options.selectElsewhere = true;
  options.columnView = true;
  openPanel("wb", options);
  goTo(folder("Projects/alpha"));
  EXPECT_EQ(desk.attribute("openPanel.where", "AXValue"), platform::Value("alpha"));
  ASSERT_EQ(platform::performAction(handle("openPanel.ok"), "AXPress"), platform::kAXErrorSuccess);
  const std::string beta = fs::canonical(folder("Projects/beta")).string();
  EXPECT_EQ(chosen_, (std::vector<std::pair<platform::Pid, std::string>>{{pid("wb"), beta}}));
}

TEST_F(OpenPanelTest, DefaultButtonIsEnabledOnlyWhileTheSelectionGivesOneChoice) {
  load(clients());
  // Reads the attribute anew at each call, so it follows every change made between the checks.
  auto enabled = [&] { return platform::copyAttribute(handle("openPanel.ok"), "AXEnabled").value; };
  OpenPanelOptions options;
  options.selectSibling = true;
  openPanel("wb", options);
  EXPECT_EQ(enabled(), platform::Value(true));  // list view: the shown folder is the choice
  press(20, platform::kFlagCommand);
  goTo(folder("Projects/alpha"));
  EXPECT_EQ(enabled(), platform::Value(false));  // two folders selected
  // The action answers success although the button is disabled; only the open panel and the empty
  // list of choices show that nothing was confirmed.
  ASSERT_EQ(platform::performAction(handle("openPanel.ok"), "AXPress"), platform::kAXErrorSuccess);
  press(36, 0);  // Return in the panel is the default button, and does nothing either
  EXPECT_TRUE(desk.shown("openPanel"));
  EXPECT_TRUE(chosen_.empty());

  // A panel that takes its time to enable the button.
  ASSERT_TRUE(desk.closeWindow("openPanel"));
  // Resetting drops selectSibling, so a single folder is selected and only the delay can keep the
  // button disabled.
  options = {};
  options.columnView = true;
  options.enableDelay = 0.8;
  openPanel("wb", options);
  goTo(folder("Projects/gamma"));
  EXPECT_EQ(enabled(), platform::Value(false));
  desk.advance(0.8);
  EXPECT_EQ(enabled(), platform::Value(true));
}

// The root is shown by its volume name, "Macintosh HD" unless the options set another, and a colon
// in a file name is shown as a slash: a:b reads a/b.
TEST_F(OpenPanelTest, ThePopUpShowsDisplayNames) {
  load(clients());
  fs::create_directories(folder("Projects/a:b"));
  struct Case {
    std::string path;
    std::string volume;
    const char* shown;
  } cases[] = {
      {"/", "", "Macintosh HD"}, {"/", "Data", "Data"}, {folder("Projects/a:b"), "", "a/b"}};
  for (const auto& c : cases) {
    OpenPanelOptions options;
    // Left unset for an empty name, so the first case tests the default.
    if (!c.volume.empty()) options.volumeName = c.volume;
    openPanel("wb", options);
    goTo(c.path);
    EXPECT_EQ(desk.attribute("openPanel.where", "AXValue"), platform::Value(c.shown)) << c.path;
    // Each case needs a fresh panel with its own volume name, so the old one is closed first.
    ASSERT_TRUE(desk.closeWindow("openPanel"));
  }
}

TEST_F(OpenPanelTest, SheetPanelConfirmedByReturnClosesAfterItsDelay) {
  load(clients());
  OpenPanelOptions options;
  options.attachedSheet = true;
  options.closeDelay = 0.5;
  options.goToDelay = 0.25;
  openPanel("wb", options);
  Element app = user().applicationElement(pid("wb"));
  // An attached panel is not listed among the application's windows; it is reached only through
  // the main window, its parent.
  EXPECT_EQ(elements(app, "AXWindows"), std::vector<Element>{handle("wb-main")});
  EXPECT_EQ(platform::copyAttribute(handle("openPanel"), "AXRole").value,
            platform::Value("AXSheet"));
  EXPECT_EQ(platform::copyAttribute(handle("openPanel"), "AXParent").value,
            platform::Value(handle("wb-main")));

  goTo(folder("Projects/beta"));
  EXPECT_TRUE(desk.find("openPanel.sheet")) << "the Go-to sheet closes after its delay";
  desk.advance(0.25);
  EXPECT_FALSE(desk.find("openPanel.sheet"));
  EXPECT_EQ(desk.attribute("openPanel.where", "AXValue"), platform::Value("beta"));

  // With the Go-to sheet gone, Return goes to the panel's default button.
  press(36, 0);
  EXPECT_TRUE(desk.shown("openPanel"));
  // The choice is reported when the panel closes, not when Return is pressed, so nothing has
  // arrived before the half second is over.
  EXPECT_TRUE(chosen_.empty());
  desk.advance(0.5);
  EXPECT_FALSE(desk.find("openPanel"));
  const std::string beta = fs::canonical(folder("Projects/beta")).string();
  EXPECT_EQ(chosen_, (std::vector<std::pair<platform::Pid, std::string>>{{pid("wb"), beta}}));
}

}  // namespace
}  // namespace panel::testing
