// Remove: the hand-over from the host, the row hover, the project menu (and its keyboard
// fallback), the edit dialog's name and folder checks with the tooltip hover, and the
// confirmation that keeps files and chats, pressed once and last.
#include <gtest/gtest.h>

#include <cmath>

#include "codex_desk.h"
#include "tests/support/interposer.h"

namespace pruner::testing {
namespace {

using nlohmann::json;

constexpr const char* kWrongConfirmation = "Codex 显示的确认框与本地项目移除操作不符。已停止。";
constexpr const char* kStraight =
    "This only removes the project from the app. Files on your computer and existing chats won't "
    "be deleted.";
const std::vector<std::string> kAlphaPresses = {"cx-actions-alpha", "cx-menu-alpha-edit",
                                                "cx-edit-alpha-remove-local",
                                                "cx-confirm-alpha-remove"};

class Remove : public CodexDesk {
 protected:
  platform::Point centreOf(const std::string& key) {
    platform::Point p = *sim.desk.attribute(key, "AXPosition")->as<platform::Point>();
    platform::Size s = *sim.desk.attribute(key, "AXSize")->as<platform::Size>();
    return {p.x + s.width / 2, p.y + s.height / 2};
  }
  std::vector<std::string> pressed() { return sim.desk.log().pressed(); }
};
class RemoveVariant : public Remove {
 protected:
  bool loadsInTest() const override { return true; }
};

TEST_F(Remove, RemovesTheProjectThroughItsEditDialog) {
  const platform::Point row = centreOf("cx-row-alpha");
  Call c = call(Operation::Remove);
  EXPECT_EQ(c.error, "");
  EXPECT_TRUE(c.resultUnknown);
  EXPECT_EQ(pressed(), kAlphaPresses);
  EXPECT_FALSE(sim.desk.find("cx-li-alpha"));
  EXPECT_TRUE(shown("cx-li-beta"));
  // Activation was handed over from the host on its main thread, and stays with Codex.
  EXPECT_EQ(mainThreadSteps, 1);
  EXPECT_EQ(sim.desk.frontmost(), pid("codex"));
  // The pointer stays over the row it hovered; the tooltip hover was undone.
  EXPECT_EQ(sim.desk.pointer(), row);
  auto log = sim.desk.log();
  EXPECT_EQ(log.count("postMouse"), 3);  // the row, the folder's name, back to the row
  std::cout << "remove: " << log.requests() << " requests\n";
  if (getenv("PRUNER_LOG")) std::cout << log.text();
}

TEST_F(Remove, TheFullPathOnScreenNeedsNoHover) {
  Call c = call(Operation::Remove, "千问实验", kQwRoot, "420");
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(pressed(),
            (std::vector<std::string>{"cx-actions-qw", "cx-menu-qw-edit", "cx-edit-qw-remove-local",
                                      "cx-confirm-qw-remove"}));
  EXPECT_EQ(sim.desk.log().count("postMouse"), 1);  // the row only
}

TEST_F(Remove, AlreadyActiveCodexNeedsNoHandOver) {
  sim.desk.userActivate(pid("codex"));
  EXPECT_EQ(call(Operation::Remove).error, "");
  EXPECT_EQ(mainThreadSteps, 0);
}

TEST_F(Remove, RefusedWhileTheHostIsNotActive) {
  sim.desk.userActivate(pid("chatgpt"));
  Call c = call(Operation::Remove);
  EXPECT_EQ(c.error, "请保持Corvane窗口可见后重试。");
  EXPECT_STREQ(rejectionCode(c), kNotSubmitted);
  EXPECT_EQ(sim.desk.frontmost(), pid("chatgpt"));
  EXPECT_EQ(sim.desk.log().count("performAction"), 0);
  EXPECT_EQ(sim.desk.log().count("postMouse"), 0);
}

TEST_F(RemoveVariant, TheKeyboardOpensAMenuThePressDidNot) {
  load([](json& scene) {
    // The actions button ignores the press; Down arrow on it still opens the menu.
    auto& reactions = sceneNode(scene, "cx-actions-alpha")["on"];
    reactions.erase(reactions.begin());
  });
  double start = sim.desk.now();
  Call c = call(Operation::Remove);
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(pressed(), kAlphaPresses);
  auto events = sim.desk.log().events();
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.rfind("key 125", 0) == 0; }),
            2)  // down and up
      << ::testing::PrintToString(events);
  EXPECT_LT(sim.desk.now() - start, 3.0);  // found well within the menu's 7 s
}

TEST_F(RemoveVariant, AMenuWithoutEditIsReportedAsSuch) {
  load([](json& scene) {
    auto& items = sceneNode(scene, "cx-menu-alpha")["children"];
    items.erase(items.begin() + 1);  // the Edit item
  });
  double start = sim.desk.now();
  Call c = call(Operation::Remove);
  EXPECT_EQ(c.error, "未能打开 Codex 项目菜单中的「编辑」。");
  EXPECT_STREQ(rejectionCode(c), kEditMenuUnavailable);
  EXPECT_EQ(pressed(), (std::vector<std::string>{"cx-actions-alpha"}));
  // The menu was polled for 7 s after the press (59 slices of 0.12 s).
  EXPECT_NEAR(sim.desk.now() - start, 59 * 0.12, 1e-9);
  // The fallback saw the open menu and sent no key.
  EXPECT_TRUE(sim.desk.log().events().size() == 1);  // the row hover only
}

TEST_F(RemoveVariant, ASecondDialogStopsEverythingBeforeTheIrreversiblePress) {
  load([](json& scene) {
    json update = {{"role", "AXGroup"},
                   {"key", "cx-update"},
                   {"subrole", "AXApplicationDialog"},
                   {"hidden", true},
                   {"frame", {400, 100, 300, 120}},
                   {"children",
                    {{{"role", "AXHeading"}, {"key", "cx-update-title"}, {"title", "Update ready"}},
                     {{"role", "AXButton"}, {"key", "cx-update-restart"}, {"title", "Restart"}}}}};
    sceneNode(scene, "cx-web")["children"].push_back(update);
    sceneNode(scene, "cx-edit-alpha-remove-local")["on"][0]["do"].push_back(
        {{"show", "cx-update"}});
  });
  Call c = call(Operation::Remove);
  EXPECT_EQ(c.error, kWrongConfirmation);
  EXPECT_FALSE(c.resultUnknown);
  EXPECT_STREQ(rejectionCode(c), kNotSubmitted);
  EXPECT_EQ(presses("cx-confirm-alpha-remove"), 0);
  EXPECT_TRUE(shown("cx-li-alpha"));
}

TEST_F(RemoveVariant, DialogsThatOpenLateAreWaitedFor) {
  load([](json& scene) {
    // Every try of a wait looks afresh, so dialogs shown half a second late are found.
    showLate(sceneNode(scene, "cx-menu-alpha-edit"), 0.5);
    showLate(sceneNode(scene, "cx-edit-alpha-remove-local"), 0.5);
  });
  Call c = call(Operation::Remove);
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(pressed(), kAlphaPresses);
}

TEST(RemoveConfirmation, ItsTextsDecide) {
  struct Case {
    const char* what;
    std::string title, sentence, error;
  } cases[] = {
      {"typographic apostrophe", "Remove alpha?",
       "This only removes the project from the app. Files on your computer and existing chats "
       "won’t be deleted.",
       ""},
      {"straight apostrophe", "Remove alpha?", kStraight, ""},
      {"the Chinese title and sentence", "移除 alpha？",
       "这只会从应用中移除该项目。你电脑上的文件和现有聊天不会被删除。", ""},
      {"another project's title", "Remove beta?", kStraight, kWrongConfirmation},
      {"a full-width question mark in English", "Remove alpha？", kStraight, kWrongConfirmation},
      {"a sentence that deletes files", "Remove alpha?",
       "This removes the project and deletes its files.", kWrongConfirmation},
  };
  for (const Case& c : cases) {
    FreshRemove run([&](simdesk::Desktop& d) {
      d.set("cx-confirm-alpha-title", "AXTitle", c.title);
      d.set("cx-confirm-alpha-text", "AXValue", c.sentence);
    });
    EXPECT_EQ(run.call.error, c.error) << c.what;
    EXPECT_EQ(run.sim.desk.log().presses("cx-confirm-alpha-remove"), c.error.empty() ? 1 : 0)
        << c.what;
    EXPECT_EQ(run.call.resultUnknown, c.error.empty()) << c.what;
  }
}

TEST_F(Remove, AFailedFinalPressHasAnUnknownOutcome) {
  sim.desk.fail("cx-confirm-alpha-remove",
                {simdesk::Fault::Op::Action, "AXPress", platform::kAXErrorFailure});
  Call c = call(Operation::Remove);
  EXPECT_EQ(c.error, "Codex 没有响应所选项目操作，请核对其窗口后重试。");
  EXPECT_STREQ(rejectionCode(c), kResultUnknown);
}

TEST_F(Remove, AFinalPressCodexDidNotAnswerCountsAsPressed) {
  sim.desk.fail("cx-confirm-alpha-remove",
                {simdesk::Fault::Op::Action, "AXPress", platform::kAXErrorCannotComplete});
  EXPECT_EQ(call(Operation::Remove).error, "");
}

TEST(RemoveEditDialog, MustShowThisProjectAndOnlyItsFolder) {
  struct Case {
    const char* what;
    std::function<void(simdesk::Desktop&)> change;
    const char* error;
  } cases[] = {
      {"another name in the field",
       [](simdesk::Desktop& d) { d.set("cx-edit-alpha-name", "AXValue", "alpha2"); },
       "Codex 项目编辑框的名称与目标项目不一致。"},
      {"another folder's removal button",
       [](simdesk::Desktop& d) {
         d.set("cx-edit-alpha-source-remove", "AXDescription", "Remove alpha-old");
       },
       "Codex 项目编辑框显示了不同的源目录。"},
      {"two source folders",
       [](simdesk::Desktop& d) {
         d.append("cx-edit-alpha-source",
                  simdesk::node("AXButton").desc("Remove alpha").frame(900, 326, 24, 24));
       },
       "Codex 项目需要恰有一个源文件夹才能核对目录。"},
      {"a tooltip with another path",
       [](simdesk::Desktop& d) {
         d.set("cx-tooltip-alpha", "AXValue", "/Users/mei/Archive/alpha");
       },
       "无法从 Codex 的目录提示核对完整路径。已保留项目。"},
  };
  for (const Case& c : cases) {
    FreshRemove run(c.change);
    EXPECT_EQ(run.call.error, c.error) << c.what;
    EXPECT_EQ(run.sim.desk.log().presses("cx-edit-alpha-remove-local"), 0) << c.what;
    EXPECT_EQ(run.sim.desk.log().presses("cx-confirm-alpha-remove"), 0) << c.what;
  }
}

TEST_F(RemoveVariant, ThePointerGoesBackOnlyWhenTheUserLeftIt) {
  load([](json& scene) {
    // The tooltip takes half a second; meanwhile the user moves the pointer away.
    auto& hover = sceneNode(scene, "cx-edit-alpha-folder")["on"][0]["do"];
    hover[0]["after"] = 0.5;
    hover.push_back(
        {{"hook", "userPointer"}, {"args", {{"x", "900"}, {"y", "700"}}}, {"after", 0.2}});
  });
  EXPECT_EQ(call(Operation::Remove).error, "");
  EXPECT_EQ(sim.desk.pointer(), (platform::Point{900, 700}));
  EXPECT_EQ(sim.desk.log().count("postMouse"), 2);  // the row and the folder's name only
}

TEST_F(RemoveVariant, LosingFocusDuringTheHoverStops) {
  load([](json& scene) {
    auto& hover = sceneNode(scene, "cx-edit-alpha-folder")["on"][0]["do"];
    hover[0]["after"] = 0.5;
    hover.push_back({{"front", "chatgpt"}, {"after", 0.2}});
  });
  Call c = call(Operation::Remove);
  EXPECT_EQ(c.error, kFocusLost);
  EXPECT_EQ(presses("cx-edit-alpha-remove-local"), 0);
  EXPECT_EQ(presses("cx-confirm-alpha-remove"), 0);
  // The pointer was still where the hover put it, so it went back to the row.
  EXPECT_EQ(sim.desk.pointer(), centreOf("cx-row-alpha"));
}

// The desktops the simulated one does not play, as layers over it: a system before macOS 14
// (no cooperative hand-over), a pointer whose position cannot be read from the N-th reading on,
// and an interface that raises an exception at one request.
struct OlderSystem : testsupport::Interposer {
  using Interposer::Interposer;
  bool cooperativeActivation() override { return false; }
};
struct BlindPointer : testsupport::Interposer {
  BlindPointer(platform::Platform& inner, int readable) : Interposer(inner), readable(readable) {}
  std::optional<platform::Point> pointerLocation() override {
    if (++reads > readable) return std::nullopt;
    return Interposer::pointerLocation();
  }
  int readable, reads = 0;
};
struct RaisingInterface : testsupport::Interposer {
  RaisingInterface(platform::Platform& inner, std::string at) : Interposer(inner), at(at) {}
  void raiseAt(const std::string& request) {
    if (request == at) throw platform::PlatformException("NSInternalInconsistencyException");
  }
  std::vector<platform::RunningApp> runningApplications(const std::string& id) override {
    raiseAt("runningApplications");
    return Interposer::runningApplications(id);
  }
  bool activateFrom(platform::Pid pid, platform::Pid from, uint32_t options) override {
    raiseAt("activateFrom");  // on the host's main thread
    return Interposer::activateFrom(pid, from, options);
  }
  std::string at;
};

TEST_F(Remove, BeforeCooperativeActivationCodexIsActivatedIgnoringOtherApps) {
  OlderSystem older(desk());
  Call c = callOn(older, Operation::Remove);
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(pressed(), kAlphaPresses);
  EXPECT_EQ(mainThreadSteps, 1);
  EXPECT_EQ(sim.desk.frontmost(), pid("codex"));
  auto log = sim.desk.log();
  EXPECT_EQ(log.count("activate"), 1);
  EXPECT_EQ(log.count("yieldActivation"), 0);
  EXPECT_EQ(log.count("activateFrom"), 0);
}

TEST_F(Remove, BeforeCooperativeActivationTheHostMustStillBeActive) {
  sim.desk.userActivate(pid("chatgpt"));
  OlderSystem older(desk());
  Call c = callOn(older, Operation::Remove);
  EXPECT_EQ(c.error, "请保持Corvane窗口可见后重试。");
  EXPECT_EQ(sim.desk.log().count("activate"), 0);
  EXPECT_EQ(sim.desk.frontmost(), pid("chatgpt"));
}

// The pointer is read before the hover over the folder's name and after it: either reading
// failing ends the remove before anything is confirmed, and the pointer is not moved blindly.
class RemoveBlind : public Remove {
 protected:
  void expectStopped(int readable, int64_t mouseEvents) {
    BlindPointer blind(desk(), readable);
    Call c = callOn(blind, Operation::Remove);
    EXPECT_EQ(c.error, "无法读取鼠标位置。");
    EXPECT_STREQ(rejectionCode(c), kNotSubmitted);
    EXPECT_EQ(sim.desk.log().count("postMouse"), mouseEvents);
    EXPECT_EQ(presses("cx-edit-alpha-remove-local"), 0);
    EXPECT_EQ(presses("cx-confirm-alpha-remove"), 0);
  }
};
TEST_F(RemoveBlind, BeforeTheHover) {
  expectStopped(0, 1);
}  // the row's hover only
TEST_F(RemoveBlind, AfterTheHover) {
  expectStopped(1, 2);
}  // and the name's, not back

// An exception of the desktop's interface, on the worker or on the host's main thread, ends the
// call with the message for it; nothing was submitted.
class RemoveRaising : public Remove {
 protected:
  void expectEnded(const char* at) {
    RaisingInterface raising(desk(), at);
    Call c = callOn(raising, Operation::Remove);
    EXPECT_EQ(c.error, kInterfaceUnavailable);
    EXPECT_STREQ(rejectionCode(c), kNotSubmitted);
    EXPECT_EQ(presses("cx-confirm-alpha-remove"), 0);
  }
};
TEST_F(RemoveRaising, OnTheWorker) {
  expectEnded("runningApplications");
}
TEST_F(RemoveRaising, OnTheHostsMainThread) {
  expectEnded("activateFrom");
}

TEST(RejectionCode, FollowsTheFlagsInOrder) {
  Call c;
  EXPECT_STREQ(rejectionCode(c), kNotSubmitted);
  c.projectNotVisible = true;
  EXPECT_STREQ(rejectionCode(c), kProjectNotVisible);
  c.editMenuUnavailable = true;
  EXPECT_STREQ(rejectionCode(c), kEditMenuUnavailable);
  c.resultUnknown = true;
  EXPECT_STREQ(rejectionCode(c), kResultUnknown);
}

}  // namespace
}  // namespace pruner::testing
