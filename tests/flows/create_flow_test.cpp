// A new session with a brief, as the host runs it: one agent-courier process with action
// "create" against a served scene of each client. Each run opens a new session of the
// project, pastes the brief through the user's pasteboard, gives the pasteboard back and sends.
#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

using nlohmann::json;
using testsupport::ProcessResult;
using Items = std::vector<platform::PasteboardItem>;

struct Flow {
  const char* name;
  const char* scene;
  const char* provider;
  const char* bundle;
  const char* otherCopy;   // the app key of another copy of the client, never touched
  const char* editor;      // the composer the brief lands in
  const char* sent;        // what the client shows once the brief is sent
  const char* sendButton;  // the control the brief is sent with
  const char* brief;
  // Where the new session shows its project: an element and its label attribute.
  const char* projectShownBy;
  const char* projectAttribute;
};
void PrintTo(const Flow& f, std::ostream* os) {
  *os << f.name;
}

class CreateFlow : public ::testing::TestWithParam<Flow> {
 protected:
  void SetUp() override {
    // The editor's text is noted as the send button is pressed: the client empties it after.
    std::string readError;
    auto scene = testsupport::readScene(
        GetParam().scene,
        [this](simdesk::Scene& s) {
          auto* button = testsupport::findNode(s, GetParam().sendButton);
          ASSERT_TRUE(button);
          button->on(simdesk::Trigger::Press, {simdesk::call([this](simdesk::Context& c) {
                       auto v = c.desk.attribute(GetParam().editor, "AXValue");
                       const auto* text = v ? v->as<std::string>() : nullptr;
                       sentText = text ? *text : "<none>";
                     })});
        },
        readError);
    ASSERT_TRUE(scene) << readError;
    auto error = sim.desk.load(*scene, sim.root.path());
    ASSERT_FALSE(error) << *error;
    served = std::make_unique<testsupport::ServedDesktop>(sim.desk);
    ASSERT_TRUE(served->ok()) << served->error();
  }
  ProcessResult create(const std::string& brief) {
    const Flow& f = GetParam();
    json request = {{"provider", f.provider},
                    {"bundle", sim.bundle(f.bundle)},
                    {"root", "/Users/mei/Projects/corvane"},
                    {"project", "corvane"},
                    {"projectId", "ws-1:p-corvane"},
                    {"action", "create"},
                    {"message", brief}};
    return served->run("agent-courier", {}, request.dump());
  }

  testsupport::SimDesk sim;
  std::unique_ptr<testsupport::ServedDesktop> served;
  std::string sentText = "<not sent>";
};

TEST_P(CreateFlow, OpensANewSessionOfTheProjectAndSendsTheBrief) {
  const Flow& f = GetParam();
  const Items saved = sim.desk.pasteboard();
  const double start = sim.desk.now();

  ProcessResult r = create(f.brief);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"submitted\":true}\n");
  EXPECT_EQ(r.err, "");

  const simdesk::Log log = sim.desk.log();
  const Items brief = {{{{platform::kPlainTextType, f.brief}, {platform::kTransientType, "1"}}}};
  EXPECT_EQ(log.pasteboardWrites(), (std::vector<Items>{brief, saved}));
  EXPECT_EQ(sim.desk.pasteboard(), saved);
  // The brief was sent exactly as written, and the run ended once it had left the editor.
  EXPECT_EQ(sentText, f.brief);
  EXPECT_EQ(sim.desk.attribute(f.editor, "AXValue"), platform::Value(""));
  EXPECT_TRUE(sim.desk.shown(f.sent));
  EXPECT_EQ(sim.desk.attribute(f.projectShownBy, f.projectAttribute), platform::Value("corvane"));

  const auto copy = sim.pid(f.otherCopy);
  // Reads against the minimal count: a read of an attribute of an element already read since
  // the tool's last action or wait (nothing on the page can have changed) is one too many.
  int64_t requests = 0, repeated = 0;
  std::set<std::tuple<platform::Pid, uint64_t, std::string>> sinceLastAction;
  for (const auto& e : log.entries()) {
    if (e.tool != "agent-courier") continue;
    EXPECT_NE(e.pid, copy) << e.op << " " << e.key;
    if (e.op == "copyAttribute" || e.op == "copyAttributes") {
      ++requests;
      repeated += !sinceLastAction.insert({e.pid, e.node, e.name}).second;
    } else if (e.op == "setAttribute" || e.op == "performAction" || e.op == "elementAtPosition" ||
               e.op == "setMessagingTimeout") {
      ++requests;
      // Switching a client's accessibility on again changes nothing it shows.
      if (e.op == "performAction" || (e.op == "setAttribute" && e.name != "AXManualAccessibility"))
        sinceLastAction.clear();
    } else if (e.op == "postKey" || e.op == "postMouse" || e.op == "wait" ||
               e.op == "writePasteboard" || e.op == "clearPasteboard" || e.op == "activate") {
      sinceLastAction.clear();
    }
  }
  if (getenv("CREATE_FLOW_LOG")) std::cerr << log.text();
  std::cout << "[ flow     ] create " << f.name << ": " << requests << " accessibility requests, "
            << repeated << " of them reads repeated since the last action (minimal "
            << requests - repeated << "), " << sim.desk.now() - start << " s\n";
}

INSTANTIATE_TEST_SUITE_P(
    Clients, CreateFlow,
    ::testing::Values(
        Flow{"WorkBuddy", "workbuddy-home.json", "workbuddy", "WorkBuddy.app", "workbuddy-beta",
             "wb-editor", "wb-sent", "wb-home-send",
             "请先读 docs/architecture.md。\r\n\r\n然后运行 scripts/test，\r\n把失败的用例列出来。",
             "wb-picker", "AXTitle"},
        Flow{"Qwen", "qwen-local.json", "qianwen", "千问.app", "qwen-copy", "qw-go-input",
             "qw-go-sent", "qw-go-send", "检查 README\n\n然后  提交", "qw-go-picker", "AXTitle"},
        Flow{"TRAE", "trae-new-task.json", "trae", "TRAE.app", "trae-copy", "trae-new-input",
             "trae-sent", "trae-new-send", "为 corvane 写一个发布清单。\n\n- 版本号\n- 变更记录",
             "trae-new-workspace-name", "AXValue"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
