// agent-courier from the host's side: one request per run, each a process of its own against a
// served scene of TRAE, WorkBuddy or Qwen, answered by one JSON line and status 0 or by one
// message on standard error and status 2. Each run also shows what it pressed and clicked, and
// how many requests it made of the desktop.
#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "tests/support/case_names.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

using nlohmann::json;
using testsupport::Keys;

constexpr const char* kSameName = "客户端中有同名项目，无法确认这个窗口对应的文件夹。";
constexpr const char* kUnknown = "未知的项目会话操作。";

struct HostCase {
  const char* name;
  const char* scene;
  const char* provider;
  const char* bundle;
  json request;  // what the host adds to provider, bundle and action
  const char* action;
  int status;
  std::string out;  // exactly, or "" on failure
  std::string err;  // exactly, or "" on success
  Keys pressed;     // AXPress of the courier that TRAE answered, in order
  Keys clicked;     // where the courier's clicks landed, in order
  int keys = 0;     // key events the courier posted
};
void PrintTo(const HostCase& c, std::ostream* os) {
  *os << c.name;
}

class HostRequests : public ::testing::TestWithParam<HostCase> {
 protected:
  // Where the courier's clicks landed: the element the hit test found just before each.
  static Keys clicks(const simdesk::Log& log) {
    Keys out;
    std::string lastHit;
    for (const auto& e : log.entries()) {
      if (e.tool != "agent-courier") continue;
      if (e.op == "elementAtPosition") lastHit = e.key;
      if (e.op == "postMouse" && e.name.starts_with("1 ")) out.push_back(lastHit);
    }
    return out;
  }
};

TEST_P(HostRequests, AnswerWithAResultOrAMessage) {
  const HostCase& c = GetParam();
  testsupport::SimDesk sim(c.scene);
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();

  json request = {{"provider", c.provider},
                  {"bundle", sim.bundle(c.bundle)},
                  {"root", "/Users/demo/Projects/corvane"},
                  {"projectId", "p-1"},
                  {"action", c.action}};
  request.update(c.request);
  auto r = served.run("agent-courier", {}, request.dump());
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);

  const simdesk::Log log = sim.desk.log();
  EXPECT_EQ(log.pressed(), c.pressed);
  EXPECT_EQ(clicks(log), c.clicked);
  EXPECT_EQ(log.count("postKey"), c.keys);
  // The second copy of TRAE is never acted on.
  EXPECT_EQ(log.count("performAction", "copy-group-site-chat"), 0);
  int64_t requests = 0;
  for (const auto& e : log.entries()) requests += e.tool == "agent-courier";
  if (getenv("COURIER_TRACE")) std::cout << log.text();
  std::cout << "requests " << c.name << ": " << log.requests() << " (" << requests
            << " logged entries of the courier)\n";
}

const json kSite = {{"project", "corvane-site"}, {"root", "/Users/demo/Projects/corvane-site"}};
json site(json more) {
  json r = kSite;
  r.update(more);
  return r;
}
const json kCorvane = {{"project", "corvane"}};
json corvane(json more) {
  json r = kCorvane;
  r.update(more);
  return r;
}
const char* kTrae = "trae-agent-sidebar.json";
const char* kWorkBuddy = "workbuddy-projects.json";
const char* kQwen = "qwen-projects.json";

const Keys kCorvaneDetails = {
    "trae-group-corvane-work-more",           "menu-trae-group-corvane-work-edit-text",
    "details-trae-group-corvane-work-cancel", "trae-group-corvane-more",
    "menu-trae-group-corvane-edit-text",      "details-trae-group-corvane-cancel"};

INSTANTIATE_TEST_SUITE_P(
    Trae, HostRequests,
    ::testing::Values(
        // Rows that share an identifier (two untitled ones, named by their title) are left out.
        HostCase{"TraeList",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 kSite,
                 "list",
                 0,
                 R"({"rows":[{"id":"task-3f9a01","title":"修复首页样式"},)"
                 R"({"id":"task-3f9a02","title":"迁移到 Vite"},)"
                 R"({"id":"task-3f9a05","title":"补充部署文档"}]})"
                 "\n",
                 "",
                 {},
                 {}},
        // Same-name projects: the details of each are read until one shows the folder; the
        // folded project is then expanded.
        HostCase{"TraeListSameNameFolded",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 kCorvane,
                 "list",
                 0,
                 R"({"rows":[{"id":"task-5e2d01","title":"接入 Corvane 简报"},)"
                 R"({"id":"task-5e2d02","title":"整理周报"}]})"
                 "\n",
                 "",
                 {"trae-group-corvane-expand"},
                 kCorvaneDetails},
        HostCase{"TraeListNoFolderMatches",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 corvane({{"root", "/Users/demo/corvane"}}),
                 "list",
                 2,
                 "",
                 kSameName,
                 {},
                 kCorvaneDetails},
        HostCase{
            "TraeOpen",
            kTrae,
            "trae",
            "TRAE.app",
            site({{"external", "task-3f9a08"}}),
            "open",
            0,
            "{}\n",
            "",
            {"trae-group-site-load-more", "trae-group-site-load-more", "trae-group-site-task-8"},
            {}},
        HostCase{"TraeOpenSameName",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 corvane({{"external", "x"}}),
                 "open",
                 2,
                 "",
                 kSameName,
                 {},
                 {}},
        // "verify" opens the session by a click first, then finds the marker it shows.
        HostCase{"TraeVerify",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 site({{"external", "task-3f9a02"}, {"marker", "[corvane:brief-site-2]"}}),
                 "verify",
                 0,
                 "{\"match\":true}\n",
                 "",
                 {},
                 {"trae-group-site-task-2-title"}},
        HostCase{"TraeVerifyNoMarker",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 site({{"title", "迁移到 Vite"}, {"marker", "[corvane:brief-site-1]"}}),
                 "verify",
                 0,
                 "{\"match\":false}\n",
                 "",
                 {},
                 {"trae-group-site-task-2-title"}},
        HostCase{"TraeVerifyNoSession",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 site({{"external", "task-000000"}, {"marker", "x"}}),
                 "verify",
                 2,
                 "",
                 "未在所选项目下定位到这条会话，请刷新已有会话列表。",
                 {},
                 {}},
        HostCase{"TraeOpenProject",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 kSite,
                 "openProject",
                 0,
                 "{}\n",
                 "",
                 {"trae-group-site-chat"},
                 {}},
        // TRAE does not take the first press on this entry: Space on the focused entry opens it.
        HostCase{"TraeOpenProjectSecondTry",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 json{{"project", "api"}, {"projectId", "ws-42:api-0c11"}},
                 "openProject",
                 0,
                 "{}\n",
                 "",
                 {"trae-group-api-a-chat"},
                 {},
                 2},
        HostCase{"TraeOpenProjectMissing",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 json{{"project", "corvane-web"}},
                 "openProject",
                 2,
                 "",
                 "未在客户端侧栏找到当前项目。",
                 {},
                 {}},
        HostCase{"TraeFinishWithoutForm",
                 kTrae,
                 "trae",
                 "TRAE.app",
                 kSite,
                 "finishProject",
                 2,
                 "",
                 "未找到 TRAE Agent 的新建项目表单。",
                 {},
                 {}}),
    testsupport::NamedBy<&HostCase::name>());

INSTANTIATE_TEST_SUITE_P(
    WorkBuddy, HostRequests,
    ::testing::Values(
        // The project's own button is its first row; the two rows of one identifier are left
        // out.
        HostCase{"WorkBuddyList",
                 kWorkBuddy,
                 "workbuddy",
                 "WorkBuddy.app",
                 kCorvane,
                 "list",
                 0,
                 R"({"rows":[{"id":"corvane","title":"corvane"},)"
                 R"({"id":"task-8d1e01","title":"同步 Corvane 项目"},)"
                 R"({"id":"task-8d1e02","title":"整理周报"},)"
                 R"({"id":"修复登录","title":"修复登录"}]})"
                 "\n",
                 "",
                 {},
                 {}},
        HostCase{"WorkBuddyListSameName",
                 kWorkBuddy,
                 "workbuddy",
                 "WorkBuddy.app",
                 json{{"project", "site"}},
                 "list",
                 2,
                 "",
                 kSameName,
                 {},
                 {}},
        HostCase{"WorkBuddyOpen",
                 kWorkBuddy,
                 "workbuddy",
                 "WorkBuddy.app",
                 corvane({{"external", "task-8d1e02"}}),
                 "open",
                 0,
                 "{}\n",
                 "",
                 {},
                 {"wb-task-weekly-text"}},
        HostCase{"WorkBuddyOpenNoRow",
                 kWorkBuddy,
                 "workbuddy",
                 "WorkBuddy.app",
                 corvane({{"external", "task-4410aa"}}),
                 "open",
                 2,
                 "",
                 "未在所选项目下定位到这条会话，请刷新已有会话列表。",
                 {},
                 {}},
        // "verify" never opens a session in WorkBuddy: the page as it is shows the marker.
        HostCase{"WorkBuddyVerify",
                 kWorkBuddy,
                 "workbuddy",
                 "WorkBuddy.app",
                 corvane({{"external", "task-8d1e02"}, {"marker", "[corvane:brief-2f1c]"}}),
                 "verify",
                 0,
                 "{\"match\":true}\n",
                 "",
                 {},
                 {}},
        HostCase{"WorkBuddyOpenProject",
                 kWorkBuddy,
                 "workbuddy",
                 "WorkBuddy.app",
                 kCorvane,
                 "openProject",
                 2,
                 "",
                 kUnknown,
                 {},
                 {}}),
    testsupport::NamedBy<&HostCase::name>());

INSTANTIATE_TEST_SUITE_P(
    Qwen, HostRequests,
    ::testing::Values(
        HostCase{"QwenList",
                 kQwen,
                 "qianwen",
                 "千问.app",
                 kCorvane,
                 "list",
                 0,
                 R"({"rows":[{"id":"sess-31a0","title":"同步 Corvane 项目"},)"
                 R"({"id":"sess-31a1","title":"写周报"},{"id":"新对话","title":"新对话"}]})"
                 "\n",
                 "",
                 {},
                 {}},
        // A folded project lists nothing; listing never unfolds it.
        HostCase{"QwenListFolded",
                 kQwen,
                 "qianwen",
                 "千问.app",
                 json{{"project", "notes"}},
                 "list",
                 0,
                 "{\"rows\":[]}\n",
                 "",
                 {},
                 {}},
        HostCase{"QwenOpenFolded",
                 kQwen,
                 "qianwen",
                 "千问.app",
                 json{{"project", "notes"}, {"external", "sess-52b1"}},
                 "open",
                 0,
                 "{}\n",
                 "",
                 {},
                 {"qw-project-notes", "qw-task-quotes"}},
        HostCase{"QwenVerify",
                 kQwen,
                 "qianwen",
                 "千问.app",
                 json{{"project", "notes"},
                      {"external", "sess-52b0"},
                      {"marker", "[corvane:brief-task-reading]"}},
                 "verify",
                 0,
                 "{\"match\":true}\n",
                 "",
                 {},
                 {"qw-project-notes", "qw-task-reading"}},
        HostCase{"QwenPrepareProject",
                 kQwen,
                 "qianwen",
                 "千问.app",
                 kCorvane,
                 "prepareProject",
                 2,
                 "",
                 kUnknown,
                 {},
                 {}}),
    testsupport::NamedBy<&HostCase::name>());

}  // namespace
