// Both verbs over a WorkBuddy of another layout in English: recognised by the labels, roles and
// classes WorkBuddy gives its controls, never by where they sit.
#include "group-binder/tests/group_desk.h"

namespace {

using namespace simdesk;
using grouptest::expectDone;
using grouptest::Keys;

Scene englishWorkBuddy() {
  auto closeMenu = [] { return std::vector<Effect>{hide("menu")}; };
  Scene s;
  s.add(
      app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
          .chrome()
          .win(
              window("WorkBuddy", "main")
                  .frame(0, 0, 1200, 800)
                  .kids(
                      {node("AXWebArea", "web")
                           .kids({
                               node("AXGroup", "nav")
                                   .kids({
                                       node("AXStaticText").value("Groups"),
                                       node("AXLink", "new-task")
                                           .title("New task")
                                           .classes({"nav-item"})
                                           .on(Trigger::Press,
                                               {setAttr("new-task", "AXDOMClassList",
                                                        platform::Value::List{"nav-item", "active"})
                                                    .after(0.2),
                                                show("home").after(0.2)}),
                                   }),
                               node("AXGroup", "home")
                                   .hide()
                                   .kids({
                                       node("AXTextArea", "input")
                                           .value("\u200B")
                                           .placeholder("Ask WorkBuddy"),
                                       node("AXButton", "send").desc("Send").enabled(false),
                                       node("AXPopUpButton", "model").title("Hunyuan"),
                                       node("AXPopUpButton", "selector")
                                           .title("Default")
                                           .classes({"cr-workspace-picker"})
                                           .on(Trigger::Press, {show("menu").after(0.2)}),
                                       node("AXMenu", "menu")
                                           .hide()
                                           .kids({
                                               node("AXMenuItem", "folder")
                                                   .title("Choose local folder")
                                                   .on(Trigger::Press, closeMenu()),
                                               node("AXMenuItemCheckBox", "weekly").title("Weekly"),
                                               node("AXMenuItem", "create")
                                                   .title("New Group")
                                                   .on(Trigger::Press,
                                                       {hide("menu"), show("dialog").after(0.3)}),
                                           }),
                                   }),
                               node("AXDialog", "dialog")
                                   .title("Create group")
                                   .hide()
                                   .kids({
                                       node("AXStaticText")
                                           .value("Groups can be used to organize your tasks by "
                                                  "folder."),
                                       node("AXTextField", "name")
                                           .desc("Group name")
                                           .value("")
                                           .on(Trigger::ValueWrite,
                                               {setAttr("save", "AXEnabled", true)}),
                                       node("AXStaticText", "chosen").value("").hide(),
                                       node("AXButton", "link")
                                           .title("Link a folder on your computer")
                                           .on(Trigger::Press, {hook("openPanel")}),
                                       node("AXButton", "cancel").title("Cancel"),
                                       node("AXButton", "save")
                                           .title("Save")
                                           .enabled(false)
                                           .on(Trigger::Press,
                                               {append("menu", "saved").after(0.3),
                                                hook("copyText", {{"from", "name"},
                                                                  {"to", "saved"},
                                                                  {"attr", "AXTitle"}})
                                                    .after(0.3),
                                                hide("dialog").after(0.3)}),
                                   }),
                           })})));
  s.templ("saved", {node("AXMenuItemRadio", "saved").title("")});
  return s;
}

TEST(EnglishLayout, PrepareAndFinishFindEveryControlByItsLabelsAndClasses) {
  testsupport::SimDesk sim(englishWorkBuddy());
  ASSERT_TRUE(sim.ok()) << sim.error();
  const std::string folder = sim.root / "Projects/weekly-notes";
  std::filesystem::create_directories(folder);
  auto run = [&](const std::string& verb) {
    return testsupport::runInProcess([&](auto& in, auto& out, auto& err) {
      return binder::run(sim.tool(grouptest::kTool),
                         {verb, sim.bundle("WorkBuddy.app"), folder, "Weekly notes"}, in, out, err);
    });
  };

  expectDone(run("prepare"), "picker\n");
  EXPECT_EQ(sim.desk.log().pressed(), (Keys{"new-task", "selector", "create", "link"}));
  EXPECT_TRUE(sim.desk.shown("openPanel"));

  sim.desk.closeWindow("openPanel");
  sim.desk.set("chosen", "AXValue", folder);
  sim.desk.show("chosen");
  sim.desk.clearLog();
  expectDone(run("finish"), "confirmed\n");
  EXPECT_EQ(sim.desk.log().pressed(), (Keys{"save", "selector", "selector"}));
}

}  // namespace
