// When the panel counts as ready and focused, and when the focused field counts as the Go-to
// sheet's path field, on small synthetic trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "panel/conditions.h"
#include "panel_desk.h"

namespace fs = std::filesystem;
using namespace simdesk;

namespace panel::testing {
namespace {

NodeSpec okButton() {
  return node("AXButton", "ok").ident("OKButton");
}
NodeSpec wherePopUp() {
  return node("AXPopUpButton", "where").ident("where popup");
}
NodeSpec mainWindow(std::vector<NodeSpec> kids) {
  return window("WorkBuddy", "main").kids(std::move(kids));
}
NodeSpec panelWindow(std::vector<NodeSpec> kids) {
  return window("打开", "panel").ident("open-panel").kids(std::move(kids));
}
// A panel that hangs inside the client's window rather than being a window of its own.
NodeSpec attachedPanel(std::vector<NodeSpec> kids) {
  // Shares its key and identifier with panelWindow, so find("panel") and the identifier lookup
  // work for both forms; only the role and the place in the tree differ.
  return node("AXSheet", "panel").ident("open-panel").kids(std::move(kids));
}
// `inner` below `levels` plain groups.
NodeSpec underGroups(NodeSpec inner, int levels) {
  // Each pass adds one parent. With 9 groups the enclosing sheet is the field's tenth ancestor,
  // with 10 it is the eleventh, which puts the two depth cases on either side of the limit.
  for (int i = 0; i < levels; ++i) inner = node("AXGroup").child(std::move(inner));
  return inner;
}
NodeSpec sheetNode(NodeSpec content) {
  return node("AXSheet", "sheet").ident("GoToWindow").child(std::move(content));
}
// The field always has the focus, so a rejected case is rejected for its role, identifier or
// position. The defaults form the accepted field, and a case overrides one of them.
NodeSpec fieldNode(const char* role = "AXTextField", const char* identifier = "PathTextField") {
  return node(role, "field").ident(identifier).value("").focus();
}

// Each case builds its own desktop, so focus, windows and log entries of one case cannot reach the
// next.
class ConditionsTest : public PanelDesk {
 protected:
  // A desktop of its own with WorkBuddy frontmost, showing these windows (front first).
  std::unique_ptr<Desktop> deskWith(std::vector<NodeSpec> windows) {
    auto desk = std::make_unique<Desktop>();
    // The bundle identifier and the bundle name must agree with workBuddy() below, which describes
    // the same client to the code under test.
    AppSpec wb = app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app");
    for (auto& w : windows) wb.win(std::move(w));
    Scene s;
    s.add(std::move(wb));
    // A scene that fails to load marks the test as failed but still returns the desktop. The
    // message is evaluated only on failure, so an empty `error` is not dereferenced.
    auto error = desk->load(s, (root / "Apps"));
    EXPECT_FALSE(error) << *error;
    return desk;
  }
  // fs::canonical throws for a path that does not exist, so the bundle has to be on disk first;
  // both tests call deskWith before this.
  ExpectedClient workBuddy() const {
    return {"com.tencent.workbuddy.mac", fs::canonical(root / "Apps/WorkBuddy.app")};
  }
};

// Two of the eight cases are ready: the panel is the focused window, or it sits inside the focused
// window and holds the focus. A panel with its own window is ready without a focused element,
// while an attached one is not. The last three cases break only the role or the presence of a
// required control.
TEST_F(ConditionsTest, ReadyPanelNeedsFocusAndTheDefaultButtonAndPopUp) {
  struct Case {
    const char* what;
    std::vector<NodeSpec> windows;
    bool ready;
  } cases[] = {
      {"the panel is the focused window",
       {panelWindow({okButton(), wherePopUp()}), mainWindow({})},
       true},
      {"the panel lies behind the focused window, its button focused",
       {mainWindow({}), panelWindow({okButton().focus(), wherePopUp()})},
       false},
      {"a panel inside the focused window, focus in the panel",
       {mainWindow({attachedPanel({okButton().focus(), wherePopUp()})})},
       true},
      {"a panel inside the focused window, focus beside it",
       {mainWindow(
           {node("AXTextField", "name").focus(), attachedPanel({okButton(), wherePopUp()})})},
       false},
      {"a panel inside the focused window, nothing focused",
       {mainWindow({attachedPanel({okButton(), wherePopUp()})})},
       false},
      {"the default button is a check box",
       {panelWindow({node("AXCheckBox", "ok").ident("OKButton"), wherePopUp()})},
       false},
      {"no location pop-up", {panelWindow({okButton()})}, false},
      {"the location pop-up is a plain button",
       {panelWindow({okButton(), node("AXButton", "where").ident("where popup")})},
       false},
  };
  // Taken by mutable reference because the window specs are moved out; a case can be loaded only
  // once.
  for (auto& c : cases) {
    auto desk = deskWith(std::move(c.windows));
    platform::Platform& tool = desk->platformFor("panel-pilot");
    // The client is left empty, so readyPanel has to find it and store it in the state; the checks
    // below read it from there.
    PanelState state{tool, workBuddy(), {}, {}, {}, {}, {}};
    auto panel = readyPanel(state);
    EXPECT_EQ(panel.has_value(), c.ready) << c.what;
    // Nothing more can be checked without a panel, and the lines below dereference it.
    if (!panel) continue;
    EXPECT_EQ(panel->id, *desk->find("panel")) << c.what;
    ASSERT_TRUE(state.client) << c.what;
    EXPECT_EQ(state.client->pid, *desk->pidOf("wb")) << c.what;
    const Log log = desk->log();
    // One whole readyPanel call must set the half-second messaging timeout exactly once, neither
    // skipping it nor repeating it.
    EXPECT_EQ(log.count("setMessagingTimeout", {}, "0.500000"), 1) << c.what;
  }
}

// Role, identifier, distance to the sheet and the window are varied one at a time. A panel that is
// itself a sheet does not stand in for the Go-to sheet: a field placed directly in it is refused.
TEST_F(ConditionsTest, PathFieldMustBeFocusedInASheetOfThePanel) {
  struct Case {
    const char* what;
    std::vector<NodeSpec> windows;
    bool accepted;
  } cases[] = {
      {"a text field in the sheet",
       {panelWindow({okButton(), wherePopUp(), sheetNode(fieldNode())})},
       true},
      {"a combo box in the sheet",
       {panelWindow({okButton(), wherePopUp(), sheetNode(fieldNode("AXComboBox"))})},
       true},
      {"a search field in the sheet",
       {panelWindow({okButton(), wherePopUp(), sheetNode(fieldNode("AXSearchField"))})},
       false},
      {"another identifier",
       {panelWindow({okButton(), wherePopUp(), sheetNode(fieldNode("AXTextField", "Search"))})},
       false},
      {"the sheet ten levels up",
       {panelWindow({okButton(), wherePopUp(), sheetNode(underGroups(fieldNode(), 9))})},
       true},
      {"the sheet eleven levels up",
       {panelWindow({okButton(), wherePopUp(), sheetNode(underGroups(fieldNode(), 10))})},
       false},
      {"groups but no sheet up to the panel",
       {panelWindow({okButton(), wherePopUp(), underGroups(fieldNode(), 2)})},
       false},
      {"directly in a panel that is itself a sheet",
       {mainWindow({attachedPanel({okButton(), wherePopUp(), fieldNode()})})},
       false},
      {"a sheet in another window",
       {panelWindow({okButton(), wherePopUp()}), mainWindow({sheetNode(fieldNode())})},
       false},
  };
  for (auto& c : cases) {
    auto desk = deskWith(std::move(c.windows));
    platform::Platform& tool = desk->platformFor("panel-pilot");
    const platform::Pid wb = *desk->pidOf("wb");
    // Client and panel are filled in by hand, so this test exercises pathField without relying on
    // readyPanel.
    PanelState state{tool, workBuddy(), ClientHandle{wb, tool.applicationElement(wb)}, {}, {},
                     {},   {}};
    // The key names either the panel's own window or the attached sheet, whichever the case built.
    state.panel = Element{&tool, wb, *desk->find("panel")};
    auto field = pathField(state);
    EXPECT_EQ(field.has_value(), c.accepted) << c.what;
    if (field) {
      EXPECT_EQ(field->id, *desk->find("field")) << c.what;
    }
  }
}

}  // namespace
}  // namespace panel::testing
