// finish over the WorkBuddy group scene: the form is saved only when it shows the name, an
// enabled save button and the chosen folder; what follows the save only decides between
// "confirmed" and "submitted".
#include "group-binder/tests/group_desk.h"

namespace {

using grouptest::expectDone;
using grouptest::expectFailed;
using grouptest::Keys;
using platform::Value;
using simdesk::Fault;

// The new-task page with the form as prepare and the open panel leave it: named, save enabled,
// the folder shown as `shown`.
class Filled : public grouptest::GroupScene {
 public:
  explicit Filled(const std::string& shown = "corvane-site",
                  const std::string& held = "corvane-site") {
    EXPECT_TRUE(sim.ok()) << sim.error();
    showNewTaskPage(true);
    openForm();
    sim.desk.set("wb-group-name", "AXValue", held);
    sim.desk.set("wb-form-save", "AXEnabled", true);
    if (!shown.empty()) {
      sim.desk.set("wb-group-folder", "AXValue", shown);
      sim.desk.show("wb-group-folder");
    }
    sim.desk.clearLog();
    start = sim.desk.now();
  }
  double took() const { return sim.desk.now() - start; }
  bool inMenu(const std::string& name) {
    return sim.desk.find("wb-menu-saved-group") &&
           value("wb-menu-saved-group", "AXTitle") == Value(name);
  }
  double start = 0;
};

TEST(Finish, SavesAFormShowingTheFolderByPathOrNameAndSeesTheGroupInTheMenu) {
  struct Case {
    const char* what;
    std::string shown;  // "" for the folder's whole path
    std::string argument;
  } cases[] = {
      {"the folder's name", "corvane-site", ""},
      {"the folder's path", "", ""},
      {"the name, with the argument ending in a slash", "corvane-site", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Filled t("-");
    t.sim.desk.set("wb-group-folder", "AXValue", c.shown.empty() ? t.folder : c.shown);
    expectDone(t.finish("corvane-site", t.folder + c.argument), "confirmed\n");
    EXPECT_EQ(t.pressed(), (Keys{"wb-form-save", "wb-group-selector", "wb-group-selector"}));
    EXPECT_FALSE(t.sim.desk.find("wb-group-form"));
    EXPECT_TRUE(t.inMenu("corvane-site"));
    EXPECT_FALSE(t.sim.desk.shown("wb-group-menu"));  // closed again
    EXPECT_TRUE(t.keys().empty());
  }
}

// A folder reached through a symbolic link: the open panel hands WorkBuddy the folder the link
// leads to, and the form shows that folder's name or path.
TEST(Finish, AFolderGivenThroughALinkIsSeenAsTheFolderItLeadsTo) {
  for (bool byPath : {false, true}) {
    SCOPED_TRACE(byPath ? "by path" : "by name");
    Filled t("-");
    const std::string link = t.sim.root / "Projects/site-link";
    std::filesystem::create_directory_symlink(t.folder, link);
    const std::string resolved = std::filesystem::canonical(t.folder);
    t.sim.desk.set("wb-group-folder", "AXValue", byPath ? resolved : "corvane-site");
    expectDone(t.finish("corvane-site", link), "confirmed\n");
    EXPECT_TRUE(t.inMenu("corvane-site"));
  }
}

// A folder whose name is one of the form's own texts is not shown by that text: with no folder
// chosen, nothing is saved; shown where a chosen folder shows, by its path, it is.
TEST(Finish, AFolderNamedLikeATextOfTheFormIsSeenOnlyWhereTheFolderShows) {
  struct Case {
    const char* name;
    std::function<void(Filled&)> make;  // the form's own text of that name
  } cases[] = {
      {"新建分组", [](Filled&) {}},  // the form's heading
      {"保存",
       [](Filled& t) {  // the save button's own text, as Chromium exposes it
         t.sim.desk.append("wb-form-save",
                           simdesk::node("AXStaticText", "wb-save-text").value("保存"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Filled t("");
    c.make(t);
    const std::string named = t.sim.root / (std::string("Projects/") + c.name);
    std::filesystem::create_directories(named);
    t.sim.desk.clearLog();
    expectFailed(t.finish("corvane-site", named),
                 "WorkBuddy 尚未显示对应的分组名称和所选目录，已保留草稿。");
    EXPECT_EQ(t.sim.desk.log().count("performAction"), 0);
    EXPECT_TRUE(t.sim.desk.shown("wb-group-form"));

    t.sim.desk.set("wb-group-folder", "AXValue", named);
    t.sim.desk.show("wb-group-folder");
    expectDone(t.finish("corvane-site", named), "confirmed\n");
  }
}

TEST(Finish, AFormNotShowingNameFolderAndEnabledSaveIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<void(Filled&)> make;
  } cases[] = {
      {"the open panel was cancelled: no folder",
       [](Filled& t) { t.sim.desk.hide("wb-group-folder"); }},
      {"another folder",
       [](Filled& t) { t.sim.desk.set("wb-group-folder", "AXValue", "Projects"); }},
      {"the folder with a trailing space",
       [](Filled& t) { t.sim.desk.set("wb-group-folder", "AXValue", "corvane-site "); }},
      {"save disabled", [](Filled& t) { t.sim.desk.set("wb-form-save", "AXEnabled", false); }},
      {"another name", [](Filled& t) { t.sim.desk.set("wb-group-name", "AXValue", "corvane"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Filled t;
    c.make(t);
    expectFailed(t.finish(), "WorkBuddy 尚未显示对应的分组名称和所选目录，已保留草稿。");
    EXPECT_GE(t.took(), 8);
    EXPECT_LT(t.took(), 8.2);
    EXPECT_EQ(t.sim.desk.log().count("performAction"), 0);
    EXPECT_EQ(t.sim.desk.log().count("setAttribute", "wb-group-name"), 0);
    EXPECT_TRUE(t.sim.desk.shown("wb-group-form"));
  }
}

TEST(Finish, ASaveThatIsRefusedOrKeepsTheFormOpenFails) {
  Filled refused;
  refused.sim.desk.fail("wb-form-save", Fault{Fault::Op::Action, "AXPress"});
  expectFailed(refused.finish(), "WorkBuddy 没有接受保存分组操作。");

  Filled kept;
  // WorkBuddy keeps the form, as it does with a validation message.
  kept.sim.desk.remove("wb-form-save");
  kept.sim.desk.append("wb-group-form",
                       simdesk::node("AXButton", "wb-form-save").title("保存").enabled(true));
  expectFailed(kept.finish(), "WorkBuddy 仍显示分组表单，请查看保存提示。");
  EXPECT_EQ(kept.pressed(), Keys{"wb-form-save"});
  EXPECT_GE(kept.took(), 8);
  EXPECT_TRUE(kept.sim.desk.shown("wb-group-form"));
}

TEST(Finish, EverySilentOutcomeAfterTheSaveIsSubmitted) {
  struct Case {
    const char* what;
    std::function<void(Filled&)> make;
    Keys presses;
    double least;  // seconds the run takes at least
  } cases[] = {
      {"no group selector",
       [](Filled& t) { t.sim.desk.remove("wb-group-selector"); },
       {"wb-form-save"},
       0.5 + 4},
      {"a selector that refuses its press",
       [](Filled& t) {
         t.sim.desk.fail("wb-group-selector", Fault{Fault::Op::Action, "AXPress"});
       },
       {"wb-form-save"},
       0.5},
      {"a selector that opens no menu",
       [](Filled& t) {
         t.sim.desk.remove("wb-group-selector");
         t.sim.desk.append("wb-home-composer",
                           simdesk::node("AXPopUpButton", "wb-group-selector").title("选择分组"));
       },
       {"wb-form-save", "wb-group-selector"},
       0.5 + 5},
      {"WorkBuddy quits once the form has closed",
       [](Filled& t) { t.sim.tool("user").runAfter(0.65, [&t] { t.sim.desk.quit(t.wbPid()); }); },
       {"wb-form-save", "wb-group-selector"},
       0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Filled t;
    c.make(t);
    expectDone(t.finish(), "submitted\n");
    EXPECT_EQ(t.pressed(), c.presses);
    EXPECT_GE(t.took(), c.least);
    EXPECT_FALSE(t.sim.desk.find("wb-group-form"));
  }
}

TEST(Finish, AGroupListedOnlyInAnotherCompositionIsNotConfirmed) {
  // The form holds the decomposed name, so the menu lists it so; the match there is exact.
  Filled t("corvane-site", "Cafe\u0301 组");
  expectDone(t.finish("Caf\u00e9 组"), "submitted\n");
  EXPECT_TRUE(t.inMenu("Cafe\u0301 组"));
  EXPECT_EQ(t.pressed(), (Keys{"wb-form-save", "wb-group-selector", "wb-group-selector"}));
  EXPECT_FALSE(t.sim.desk.shown("wb-group-menu"));
}

TEST(Finish, WorkBuddyQuittingBeforeTheFormClosedFails) {
  Filled t;
  t.sim.tool("user").runAfter(0.3, [&t] { t.sim.desk.quit(t.wbPid()); });
  expectFailed(t.finish(), "WorkBuddy 已退出。");
  EXPECT_EQ(t.pressed(), Keys{"wb-form-save"});
}

}  // namespace
