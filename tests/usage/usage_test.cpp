// Every program as a person or the host meets it at the command line: --help, and the calls the
// program refuses, with their exact statuses and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using testsupport::runProcess;

struct Program {
  const char* name;
  // The usage text's first line.
  const char* synopsis;
};

const Program kPrograms[] = {
    {"agent-courier", "usage: agent-courier < REQUEST.json\n"},
    {"group-binder", "usage: group-binder prepare|finish WORKBUDDY.app FOLDER NAME\n"},
    {"folder-enlister", "usage: folder-enlister prepare|finish QWEN.app FOLDER\n"},
    {"panel-pilot", "usage: panel-pilot CLIENT.app FOLDER MODE\n"},
    {"scope-keeper", "usage: scope-keeper create PATH\n"},
    {"simdesk", "usage: simdesk "},
};

class Help : public ::testing::TestWithParam<Program> {};

// The usage text on standard output, status 0: what it does, its arguments, its exit statuses
// and an example; -h says the same.
TEST_P(Help, PrintsTheUsageOnStandardOutput) {
  const Program& p = GetParam();
  auto help = runProcess(p.name, {"--help"}, {}, testsupport::noDesktop());
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with(p.synopsis)) << help.out;
  EXPECT_NE(help.out.find(std::string(p.name) + " --help"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\nExit status"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\nExample"), std::string::npos) << help.out;
  EXPECT_TRUE(help.out.ends_with("\n"));
  EXPECT_EQ(runProcess(p.name, {"-h"}, {}, testsupport::noDesktop()).out, help.out);
}

INSTANTIATE_TEST_SUITE_P(Programs, Help, ::testing::ValuesIn(kPrograms), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.name)) name += c == '-' ? '_' : c;
  return name;
});

// A call the program refuses, answered exactly as the host reads it.
struct WrongCall {
  const char* name;  // the case
  const char* program;
  std::vector<std::string> args;
  const char* input;
  int status;
  const char* err;  // all of standard error, or (ending in "...") how it begins
};

const WrongCall kWrongCalls[] = {
    // The request comes on standard input: an empty one is named, with no line feed added.
    {"CourierWithEmptyInput",
     "agent-courier",
     {},
     "",
     2,
     "agent-courier: standard input holds no request: one JSON object is read "
     "(agent-courier --help)"},
    {"CourierWithAnArgument",
     "agent-courier",
     {"list"},
     "{}",
     2,
     "agent-courier: takes no arguments (the request comes on standard input)\n"
     "usage: agent-courier < REQUEST.json\n..."},
    // The word tools answer a wrong call with their user-facing sentence and status 1, as the
    // host expects; --help beside other words is such a call.
    {"BinderWithNoArguments", "group-binder", {}, "", 1, "WorkBuddy 接入参数无效。\n"},
    {"BinderWithHelpAmongOthers",
     "group-binder",
     {"--help", "/a", "/b", "c"},
     "",
     1,
     "WorkBuddy 接入参数无效。\n"},
    {"EnlisterWithNoArguments", "folder-enlister", {}, "", 1, "没有找到选定的千问客户端。\n"},
    {"PilotWithNoArguments", "panel-pilot", {}, "", 1, "缺少项目目录。\n"},
    {"PilotWithHelpTwice", "panel-pilot", {"--help", "--help"}, "", 1, "缺少项目目录。\n"},
    // scope-keeper's wrong call is its status 2 alone: the host reads nothing else.
    {"KeeperWithNoArguments", "scope-keeper", {}, "", 2, ""},
    {"KeeperWithHelpAndAnOperand", "scope-keeper", {"--help", "x"}, "", 2, ""},
    {"SimdeskWithNoCommand", "simdesk", {}, "", 2, "simdesk: no command\nusage: simdesk ..."},
};

class Refused : public ::testing::TestWithParam<WrongCall> {};

TEST_P(Refused, AnswersWithTheStatusAndTextTheHostReads) {
  const WrongCall& c = GetParam();
  auto r = runProcess(c.program, c.args, c.input, testsupport::noDesktop());
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out, "");
  std::string expected = c.err;
  if (expected.ends_with("...")) {
    expected.resize(expected.size() - 3);
    EXPECT_TRUE(r.err.starts_with(expected)) << r.err;
  } else {
    EXPECT_EQ(r.err, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Refused, ::testing::ValuesIn(kWrongCalls),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
