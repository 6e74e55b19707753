// The name into the new-group form: written first, typed only when WorkBuddy did not take the
// value, and then only into the form's own empty, focused field while WorkBuddy is in front.
#include "group-binder/interaction_error.h"
#include "group-binder/tests/group_desk.h"

namespace {

using platform::Value;
using simdesk::Fault;

constexpr const char* kNotConfirmed = "WorkBuddy 尚未确认分组名称，已保留表单，请稍后重试。";

// The new-task page with an empty new-group form open.
class NameEntry : public grouptest::GroupScene {
 public:
  NameEntry() {
    EXPECT_TRUE(sim.ok()) << sim.error();
    showNewTaskPage(true);
    openForm();
  }
  // Runs fillName on the form as the page shows it now: the accepted form, or the message.
  std::optional<binder::GroupForm> fill(const std::string& name) {
    binder::WorkBuddy wb = record();
    auto form = wb.form();
    EXPECT_TRUE(form);
    if (!form) return std::nullopt;
    message.clear();
    sim.desk.clearLog();
    start = sim.desk.now();
    try {
      return wb.fillName(name, *form);
    } catch (const binder::InteractionError& e) {
      message = e.message;
      return std::nullopt;
    }
  }
  void refuseValueWrites() { sim.desk.fail("wb-group-name", Fault{Fault::Op::Write, "AXValue"}); }
  // The save button whose enabled state cannot be read never counts as enabled.
  void saveNeverEnabled() {
    sim.desk.fail("wb-form-save", Fault{Fault::Op::Read, "AXEnabled", -25205});
  }
  // The time of the first key event, after the start.
  std::optional<double> typedAfter() {
    const simdesk::Log log = sim.desk.log();
    for (const auto& e : log.entries())
      if (e.op == "postKey") return e.time - start;
    return std::nullopt;
  }

  std::string message;
  double start = 0;
};

TEST(FillName, AWrittenValueThatIsTakenNeedsNoTyping) {
  NameEntry t;
  auto form = t.fill("corvane-site");
  ASSERT_TRUE(form) << t.message;
  EXPECT_EQ(form->input.value, "corvane-site");
  EXPECT_EQ(form->save.enabled, std::optional<bool>(true));
  EXPECT_TRUE(form->attach);
  EXPECT_TRUE(t.keys().empty());
  EXPECT_EQ(t.sim.desk.now(), t.start);
}

TEST(FillName, ARefusedWriteIsTypedAfterOneSecondAsOneKeyPairToWorkBuddy) {
  NameEntry t;
  t.refuseValueWrites();
  auto form = t.fill("设计 Design 2");
  ASSERT_TRUE(form) << t.message;
  EXPECT_EQ(t.value("wb-group-name"), Value("设计 Design 2"));
  const std::string to = " to=" + std::to_string(t.wbPid());
  EXPECT_EQ(t.keys(), (std::vector<std::string>{"key 0 down flags=0x0 text=设计 Design 2" + to,
                                                "key 0 up flags=0x0 text=设计 Design 2" + to}));
  // Nine looks at the form in the one second, then the field is focused and typed into.
  ASSERT_TRUE(t.typedAfter());
  EXPECT_NEAR(*t.typedAfter(), 1.08, 1e-9);
  EXPECT_EQ(t.sim.desk.focused(t.wbPid()), t.sim.desk.find("wb-group-name"));
}

TEST(FillName, AValueShownButNotAcceptedIsNeverTypedOver) {
  NameEntry t;
  t.saveNeverEnabled();
  EXPECT_FALSE(t.fill("corvane-site"));
  EXPECT_EQ(t.message, kNotConfirmed);
  EXPECT_TRUE(t.keys().empty());
  EXPECT_GE(t.sim.desk.now() - t.start, 6);
  EXPECT_EQ(t.value("wb-group-name"), Value("corvane-site"));
  EXPECT_TRUE(t.sim.desk.shown("wb-group-form"));
}

TEST(FillName, TypedButNotAcceptedFailsAfterSixSeconds) {
  NameEntry t;
  t.refuseValueWrites();
  t.saveNeverEnabled();
  EXPECT_FALSE(t.fill("corvane-site"));
  EXPECT_EQ(t.message, kNotConfirmed);
  EXPECT_EQ(t.keys().size(), 2u);
  EXPECT_GE(t.sim.desk.now() - t.start, 1 + 6);
}

TEST(FillName, NeverTypesWhenItIsNotSafe) {
  struct Case {
    const char* what;
    std::function<void(NameEntry&)> make;
    const char* message;
  } cases[] = {
      {"the name field already holds text",
       [](NameEntry& t) { t.sim.desk.set("wb-group-name", "AXValue", "周"); },
       "WorkBuddy 的分组名称已有内容，已保留。"},
      {"the user switched to another application",
       [](NameEntry& t) {
         t.refuseValueWrites();
         t.sim.tool("user").runAfter(0.5, [&t] { t.sim.desk.userActivate(t.sim.pid("notes")); });
       },
       "WorkBuddy 窗口已切换，请回到Corvane重试。"},
      {"the form was replaced by a new one",
       [](NameEntry& t) {
         t.refuseValueWrites();
         t.sim.tool("user").runAfter(0.5, [&t] {
           t.sim.desk.remove("wb-group-form");
           t.sim.desk.append("wb-modal-host", t.formTemplate());
         });
       },
       kNotConfirmed},
      {"the field cannot be focused",
       [](NameEntry& t) {
         t.refuseValueWrites();
         t.sim.desk.fail("wb-group-name", Fault{Fault::Op::Write, "AXFocused"});
       },
       kNotConfirmed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NameEntry t;
    c.make(t);
    EXPECT_FALSE(t.fill("corvane-site"));
    EXPECT_EQ(t.message, c.message);
    EXPECT_TRUE(t.keys().empty());
    EXPECT_TRUE(t.sim.desk.shown("wb-group-form"));
  }
}

TEST(FillName, AFieldOfAnotherProcessIsNeverWritten) {
  NameEntry t;
  binder::WorkBuddy wb = t.record();
  auto form = wb.form();
  ASSERT_TRUE(form);
  form->input.element.pid = t.sim.pid("notes");
  t.sim.desk.clearLog();
  try {
    wb.fillName("corvane-site", *form);
    ADD_FAILURE() << "filled";
  } catch (const binder::InteractionError& e) {
    EXPECT_EQ(e.message, "WorkBuddy 的名称输入框已发生变化。");
  }
  EXPECT_EQ(t.sim.desk.log().count("setAttribute"), 0);
}

}  // namespace
