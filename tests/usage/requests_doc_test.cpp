// docs/requests.md as a user runs it: every `sh` block serves its scene, runs its commands one
// after another and must get the answer written under each (`# → ...`).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/case_names.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;

// Every example keeps its files under this folder; a run puts them in a temporary one.
constexpr std::string_view kDemoRoot = "/tmp/demo";
constexpr std::string_view kAnswer = "# → ";
constexpr std::string_view kTools = "build/bin/";

struct Block {
  std::string name;  // the heading above it
  int line = 0;      // of its first command, in the document
  std::vector<std::string> lines;
};

std::vector<Block> shellBlocks() {
  std::ifstream file(testsupport::sourceDir("docs") + "/requests.md");
  std::vector<Block> blocks;
  std::map<std::string, int> seen;
  std::string heading = "Top", text;
  bool inside = false;
  for (int n = 1; std::getline(file, text); ++n) {
    if (inside && text == "```") {
      inside = false;
    } else if (inside) {
      blocks.back().lines.push_back(text);
    } else if (text == "```sh") {
      inside = true;
      std::string name = testsupport::caseName(heading);
      int count = ++seen[name];
      blocks.push_back({count > 1 ? name + std::to_string(count) : name, n + 1, {}});
    } else if (text.starts_with("## ") || text.starts_with("### ")) {
      heading = text.substr(text.find(' ') + 1);
    }
  }
  return blocks;
}

std::string replaced(std::string text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The words of a command as a shell splits them: white space between, '...' kept whole.
std::vector<std::string> words(const std::string& command) {
  std::vector<std::string> out;
  std::string word;
  bool quoted = false, any = false;
  for (char c : command) {
    if (c == '\'') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) out.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) out.push_back(word);
  return out;
}

class RequestsDoc : public ::testing::TestWithParam<Block> {};

TEST_P(RequestsDoc, ExamplesAnswerAsWritten) {
  const Block& block = GetParam();
  testsupport::TempDir dir;
  const std::string socket = dir / "desk.sock";
  const testsupport::Environment env = {{"SIMDESK_SOCKET", socket}};
  std::unique_ptr<testsupport::ChildProcess> server;
  std::optional<ProcessResult> last;  // the last command's answer, not yet compared
  std::vector<std::string> answers;   // the lines written under it
  std::string lastCommand;
  // The last command's answer against the lines under it: its standard output line by line, or
  // one "status N: TEXT" (the status and standard error).
  auto compare = [&] {
    if (!last) return;
    ASSERT_FALSE(answers.empty()) << "no answer written under: " << lastCommand;
    if (answers.front().starts_with("status ")) {
      const std::string& answer = answers.front();
      size_t colon = answer.find(':');
      ASSERT_NE(colon, std::string::npos);
      EXPECT_EQ(last->status, std::stoi(answer.substr(7, colon - 7))) << last->err;
      std::string err = last->err;
      if (err.ends_with('\n')) err.pop_back();
      EXPECT_EQ(err, colon + 2 <= answer.size() ? answer.substr(colon + 2) : "");
      EXPECT_EQ(last->out, "");
    } else {
      std::string out;
      for (const auto& a : answers) out += a.empty() ? "" : a + "\n";
      EXPECT_EQ(last->status, 0) << last->err;
      EXPECT_EQ(last->out, out);
      EXPECT_EQ(last->err, "");
    }
    last.reset();
    answers.clear();
  };

  for (size_t i = 0; i < block.lines.size(); ++i) {
    const std::string line = replaced(block.lines[i], kDemoRoot, dir.path());
    SCOPED_TRACE("docs/requests.md:" + std::to_string(block.line + i) + ": " + block.lines[i]);
    if (line.starts_with(kAnswer) || line + " " == kAnswer) {
      ASSERT_TRUE(last) << "an answer under no command";
      answers.push_back(line.size() > kAnswer.size() ? line.substr(kAnswer.size()) : "");
      continue;
    }
    compare();
    if (line.empty() || line.starts_with("#")) continue;
    lastCommand = block.lines[i];
    std::vector<std::string> w = words(line);
    if (w[0] == "node") {
      // node pruner/calls.js CALLS: the host's calls of the addon, loaded by name.
      if (testsupport::addonNode().empty()) {
        GTEST_SKIP() << "no node to load sidebar-pruner with in this build";
      }
      ASSERT_EQ(w[1], "pruner/calls.js");
      std::vector<std::string> args(w.begin() + 1, w.end());
      args[0] = testsupport::addonCalls();
      testsupport::Environment nodeEnv = env;
      for (const auto& e : testsupport::addonEnvironment()) nodeEnv.push_back(e);
      last = testsupport::runProcess(testsupport::addonNode(), args, "", nodeEnv);
    } else if (w[0] == "mkdir") {
      for (size_t k = 2; k < w.size(); ++k) fs::create_directories(w[k]);
    } else if (line.starts_with("echo '")) {
      // echo 'REQUEST' | build/bin/agent-courier
      size_t end = line.find("' | ");
      ASSERT_NE(end, std::string::npos);
      std::string program = line.substr(end + 4);
      ASSERT_TRUE(program.starts_with(kTools));
      last = testsupport::runProcess(program.substr(kTools.size()), {},
                                     line.substr(6, end - 6) + "\n", env);
    } else {
      ASSERT_TRUE(w[0].starts_with(kTools)) << w[0];
      const std::string program = w[0].substr(kTools.size());
      std::vector<std::string> args(w.begin() + 1, w.end());
      if (program == "simdesk" && args[0] == "serve") {
        ASSERT_EQ(args.back(), "&");
        args.pop_back();
        args[1] = testsupport::scenePath(fs::path(args[1]).filename());
        server = std::make_unique<testsupport::ChildProcess>(testsupport::binary("simdesk"), args);
        ASSERT_TRUE(server->readLine().starts_with("simdesk: serving"));
      } else if (program == "simdesk" && args[0] == "stop") {
        ASSERT_TRUE(server);
        EXPECT_EQ(testsupport::runProcess("simdesk", args, "", env).status, 0);
        EXPECT_EQ(server->stop(false).status, 0);
        server.reset();
      } else {
        last = testsupport::runProcess(program, args, "", env);
      }
    }
  }
  compare();
  EXPECT_FALSE(server) << "the block serves a desktop it never stops";
}

INSTANTIATE_TEST_SUITE_P(Examples, RequestsDoc, ::testing::ValuesIn(shellBlocks()),
                         testsupport::NamedBy<&Block::name>());

// A document that lost its examples would pass above with nothing run.
TEST(RequestsDocBlocks, EveryToolHasRunnableExamples) {
  std::string all;
  for (const auto& block : shellBlocks())
    for (const auto& line : block.lines) all += line + "\n";
  for (const char* tool :
       {"build/bin/agent-courier", "build/bin/group-binder", "build/bin/folder-enlister",
        "build/bin/panel-pilot", "build/bin/scope-keeper", "node pruner/calls.js"})
    EXPECT_NE(all.find(tool), std::string::npos) << tool;
  for (const char* action :
       {"list", "open", "verify", "create", "openProject", "prepareProject", "finishProject"})
    EXPECT_NE(all.find(std::string("\"action\":\"") + action + "\""), std::string::npos) << action;
}

}  // namespace
