// The built program, run as its own process: exact output bytes, exit statuses, the working
// directory, and a run without the capability that opening by handle needs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "scope/tests/outcome.h"
#include "scope/tests/temp_tree.h"

namespace scope {
namespace {

// Reads until end of file or an error. A pipe reports its end only once no process holds its write
// end, so the caller must close its own copy first.
std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// Where the child's standard output goes.
enum class Output { pipe, full, closed };

// Runs `command` (a program path and its arguments) in `directory`. The outputs are small, so
// reading one pipe to its end before the other cannot stall the child.
Outcome runProcess(const std::vector<std::string>& command, const std::string& directory = "/",
                   Output output = Output::pipe) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (output == Output::full) {
      const int full = open("/dev/full", O_WRONLY);
      // 125, 126 and 127 mark a child that failed before the program started; they differ from the
      // statuses the tests expect of the tool.
      if (full < 0 || dup2(full, 1) < 0) _exit(125);
    } else if (output == Output::closed) {
      close(1);
    }
    close(out[0]);
    close(err[0]);
    if (chdir(directory.c_str()) != 0) _exit(126);
    // The pointers borrow from command, which lives until execv replaces the process; execv needs
    // the null pointer at the end.
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
    // the buffers that fork copied from the test process.
    _exit(127);
  }
  // The parent's copies of the write ends must go before reading, or readAll would wait forever
  // for an end of file.
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  outcome.out = readAll(out[0]);
  outcome.err = readAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status and counts as -1, which no test expects.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

const std::string kTool = SCOPE_KEEPER_BINARY;

Outcome tool(const std::vector<std::string>& args, const std::string& directory = "/",
             Output output = Output::pipe) {
  std::vector<std::string> command{kTool};
  command.insert(command.end(), args.begin(), args.end());
  return runProcess(command, directory, output);
}

// The same, with every capability dropped (uid unchanged).
Outcome toolWithoutCapabilities(const std::vector<std::string>& args) {
  // When root runs a program, Linux gives it the capabilities left in the inheritable and bounding
  // sets, so both must be emptied for the tool to start with none. The -- ends setpriv's own
  // options, so the words after it are left alone.
  std::vector<std::string> command{"/usr/bin/setpriv", "--inh-caps=-all", "--bounding-set=-all",
                                   "--", kTool};
  command.insert(command.end(), args.begin(), args.end());
  return runProcess(command);
}

// Whether setpriv really drops every capability here: without CAP_SETPCAP it leaves the bounding
// set as it was and still runs the program, which would then keep what it should not have.
bool capabilitiesCanBeDropped() {
  if (access("/usr/bin/setpriv", X_OK) != 0) return false;
  // cat takes the place of the tool here and reads its own status file, so the effective set it
  // prints is the one the tool would start with.
  const auto status = runProcess({"/usr/bin/setpriv", "--inh-caps=-all", "--bounding-set=-all",
                                  "--", "/bin/cat", "/proc/self/status"});
  return status.status == 0 &&
         status.out.find("\nCapEff:\t0000000000000000\n") != std::string::npos;
}

// Cuts at most one newline, and returns text without one, or empty text, unchanged.
std::string withoutNewline(const std::string& line) {
  return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

TEST(Process, CreateTakesRelativePathsFromTheWorkingDirectoryWithoutTildeExpansion) {
  testing::TempTree tree("/tmp");
  ASSERT_TRUE(tree.valid());
  tree.makeFolder("work/project");
  // The folder literally named ~ makes the last row succeed only if the operand is taken as it
  // stands.
  tree.makeFolder("work/~");
  struct OperandCase {
    const char* operand;
    const char* recorded;
  };
  const OperandCase cases[] = {
      {"project", "work/project"},
      {"./project/", "work/project"},
      {".//project/.", "work/project"},
      {"~", "work/~"},
  };
  for (const auto& c : cases) {
    const auto created = tool({"create", c.operand}, tree.path("work"));
    ASSERT_EQ(created.status, 0) << c.operand;
    EXPECT_EQ(created.out.find('\n'), created.out.size() - 1) << c.operand;
    EXPECT_EQ(created.err, "");
    // resolve runs in /, the default, so its answer cannot depend on the folder that create ran
    // in.
    const auto resolved = tool({"resolve", withoutNewline(created.out)});
    EXPECT_EQ(resolved.status, 0) << c.operand;
    EXPECT_EQ(resolved.out, tree.path(c.recorded)) << c.operand;  // no newline after it
  }
  const auto missing = tool({"create", "nothing-here"}, tree.path("work"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out + missing.err, "");
}

TEST(Process, ResolveRefusesTextWithALineBreakAndFollowsAMove) {
  testing::TempTree tree("/tmp");
  ASSERT_TRUE(tree.valid());
  tree.makeFolder("work/project");
  const auto created = tool({"create", tree.path("work/project")});
  ASSERT_EQ(created.status, 0);

  const auto withNewline = tool({"resolve", created.out});
  EXPECT_EQ(withNewline.status, 2);
  EXPECT_EQ(withNewline.out + withNewline.err, "");

  tree.move("work/project", "elsewhere/project");
  const auto resolved = tool({"resolve", withoutNewline(created.out)});
  EXPECT_EQ(resolved.status, 0);
  EXPECT_EQ(resolved.out, tree.path("elsewhere/project"));

  const auto numbers = testing::fileNumbersOf(tree.path("elsewhere/project"));
  // The extra slashes are dropped when the identity is read, so /12//34/ means 12/34.
  const auto found = tool({"identity", "/" + std::to_string(numbers.volume) + "//" +
                                           std::to_string(numbers.file) + "/"});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, tree.path("elsewhere/project"));
}

TEST(Process, MoveExclusiveUsesPathsRelativeToTheWorkingDirectory) {
  testing::TempTree tree("/tmp");
  ASSERT_TRUE(tree.valid());
  tree.makeFile("source", "mine");
  tree.makeFile("taken", "theirs");
  const auto refused = tool({"move-exclusive", "source", "taken"}, tree.root());
  EXPECT_EQ(refused.status, 17);
  EXPECT_EQ(refused.err, "File exists");
  EXPECT_EQ(refused.out, "");
  // This move also depends on the refused one having left source in place; otherwise it would end
  // with ENOENT.
  const auto moved = tool({"move-exclusive", "source", "free"}, tree.root());
  EXPECT_EQ(moved.status, 0);
  EXPECT_EQ(moved.out + moved.err, "");
  EXPECT_NE(testing::fileNumbersOf(tree.path("free")).file, 0u);
  EXPECT_EQ(testing::fileNumbersOf(tree.path("source")).file, 0u);
}

TEST(Process, AResultThatCannotBeWrittenEndsWithStatus1) {
  testing::TempTree tree("/tmp");
  ASSERT_TRUE(tree.valid());
  tree.makeFolder("project");
  // The inputs for resolve and identity are made while output still works. Each of the three verbs
  // below then has a result to print, so status 1 stands for the failed write and not for a failed
  // lookup.
  const auto text = withoutNewline(tool({"create", tree.path("project")}).out);
  ASSERT_FALSE(text.empty());
  const auto numbers = testing::fileNumbersOf(tree.path("project"));
  const auto identityText = std::to_string(numbers.volume) + "/" + std::to_string(numbers.file);
  for (const auto& args : {std::vector<std::string>{"create", tree.path("project")},
                           std::vector<std::string>{"resolve", text},
                           std::vector<std::string>{"identity", identityText}}) {
    for (const auto output : {Output::full, Output::closed}) {
      const auto outcome = tool(args, "/", output);
      EXPECT_EQ(outcome.status, 1) << args[0] << (output == Output::full ? " >/dev/full" : " >&-");
      EXPECT_EQ(outcome.err, "") << args[0];
    }
  }
  // A move writes nothing on success, so it needs no standard output.
  tree.makeFile("source");
  const auto moved =
      tool({"move-exclusive", tree.path("source"), tree.path("moved")}, "/", Output::closed);
  EXPECT_EQ(moved.status, 0);
  EXPECT_NE(testing::fileNumbersOf(tree.path("moved")).file, 0u);
}

TEST(Process, WithoutTheCapabilityTheSearchFindsWhatItMayRead) {
  if (!capabilitiesCanBeDropped()) GTEST_SKIP() << "setpriv cannot drop the capabilities here";
  testing::TempTree tree("/tmp");
  ASSERT_TRUE(tree.valid());
  if (!testing::mayOpenByHandle(tree.root())) {
    GTEST_SKIP() << "this process cannot open by handle either, so there is nothing to drop";
  }
  tree.makeFolder("work/project");
  const auto text = withoutNewline(tool({"create", tree.path("work/project")}).out);
  ASSERT_FALSE(text.empty());

  tree.move("work/project", "elsewhere/project");
  // The item left its recorded path, and without the capability its handle cannot be opened, so
  // only a search through the folders can find it.
  const auto resolved = toolWithoutCapabilities({"resolve", text});
  EXPECT_EQ(resolved.status, 0);
  EXPECT_EQ(resolved.out, tree.path("elsewhere/project"));
  const auto numbers = testing::fileNumbersOf(tree.path("elsewhere/project"));
  const auto identityText = std::to_string(numbers.volume) + "/" + std::to_string(numbers.file);
  const auto found = toolWithoutCapabilities({"identity", identityText});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, tree.path("elsewhere/project"));

  // Inside a folder nobody may list, only the handle reaches the item.
  tree.move("elsewhere/project", "locked/project");
  // Without capabilities even root is held to the permission bits, and mode 0 lets the search
  // neither list nor enter the folder.
  ASSERT_EQ(chmod(tree.path("locked").c_str(), 0), 0);
  const auto privileged = tool({"resolve", text});
  EXPECT_EQ(privileged.status, 0);
  EXPECT_EQ(privileged.out, tree.path("locked/project"));
  const auto unprivileged = toolWithoutCapabilities({"resolve", text});
  EXPECT_EQ(unprivileged.status, 1);
  EXPECT_EQ(unprivileged.out + unprivileged.err, "");
}

// Runs scope-keeper under a system call filter that refuses openat2, or answers none where no
// filter can be installed here.
const std::string kWithoutOpenat2 = WITHOUT_OPENAT2_BINARY;

// Runs a program that does nothing but succeed under the filter, so status 0 shows that the filter
// could be installed. The answer is a vector because it goes in front of another command line.
std::optional<std::vector<std::string>> withoutOpenat2() {
  const auto probe = runProcess({kWithoutOpenat2, "/bin/true"});
  if (probe.status != 0) return std::nullopt;
  return std::vector<std::string>{kWithoutOpenat2};
}

// `wrapper` goes in front of the tool's command line.
void searchNeverEntersAnotherMount(const std::vector<std::string>& wrapper) {
  // GTEST_SKIP and the ASSERT macros return only from the function they stand in, so this one must
  // return void, and a caller would go on after them; the tests below therefore call it as their
  // last step.
  if (!capabilitiesCanBeDropped() || access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "no unshare here, or setpriv cannot drop the capabilities";
  }
  testing::TempTree tree("/tmp");
  ASSERT_TRUE(tree.valid());
  tree.makeFolder("work/project");
  const auto text = withoutNewline(tool({"create", tree.path("work/project")}).out);
  ASSERT_FALSE(text.empty());
  tree.move("work/project", "deep/er/est/project");
  tree.makeFolder("alias");
  // A bind mount shows the same device and inode numbers, so these numbers fit the item under both
  // paths; only the path in the answer shows whether the search crossed over.
  const auto numbers = testing::fileNumbersOf(tree.path("deep/er/est/project"));
  const auto identityText = std::to_string(numbers.volume) + "/" + std::to_string(numbers.file);

  // In a private mount namespace, the item's folder is also mounted (bound) much nearer the top,
  // where a search that crossed mounts would meet it first.
  for (const auto& args : {std::vector<std::string>{"resolve", text},
                           std::vector<std::string>{"identity", identityText}}) {
    // $1 and $2 are the folder and the place to bind it; status 99 marks a mount that failed.
    // After the shift the rest is the tool's command line, and exec replaces the shell so that the
    // exit status is the tool's.
    const std::string script = "mount --bind \"$1\" \"$2\" || exit 99; shift 2; exec \"$@\"";
    // The order matters: unshare and mount need capabilities, so setpriv follows them and is the
    // last step before the tool. Private propagation keeps the mount from showing outside, and it
    // disappears with the namespace when the tool ends. The word sh after the script fills $0, so
    // the paths start at $1.
    std::vector<std::string> command{"/usr/bin/unshare",
                                     "-m",
                                     "--propagation",
                                     "private",
                                     "/bin/sh",
                                     "-c",
                                     script,
                                     "sh",
                                     tree.path("deep/er/est"),
                                     tree.path("alias")};
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    for (const char* word :
         {"/usr/bin/setpriv", "--inh-caps=-all", "--bounding-set=-all", "--", kTool.c_str()}) {
      command.push_back(word);
    }
    command.insert(command.end(), args.begin(), args.end());
    const auto outcome = runProcess(command);
    // 99 from the script or a message from unshare means the namespace could not be set up, which
    // says nothing about the search.
    if (outcome.status == 99 || outcome.err.find("unshare") != std::string::npos) {
      GTEST_SKIP() << "no private mount namespace here: " << outcome.err;
    }
    EXPECT_EQ(outcome.status, 0) << args[0];
    // A search that crossed would answer alias/project, two levels down instead of four.
    EXPECT_EQ(outcome.out, tree.path("deep/er/est/project")) << args[0];
  }
}

TEST(Process, TheSearchNeverEntersAnotherMount) {
  searchNeverEntersAnotherMount({});
}

// The layout and answers are the same with openat2 refused, so what keeps the search on one mount
// must not rest on that call alone.
TEST(Process, TheSearchNeverEntersAnotherMountWithoutOpenat2) {
  const auto wrapper = withoutOpenat2();
  if (!wrapper) GTEST_SKIP() << "no system call filter can be installed here";
  searchNeverEntersAnotherMount(*wrapper);
}

void searchGoesOnBesideAMountThatNeverAnswers(const std::vector<std::string>& wrapper) {
  if (!capabilitiesCanBeDropped()) GTEST_SKIP() << "setpriv cannot drop the capabilities here";
  const std::string helper = HUNG_MOUNT_BINARY;
  testing::TempTree tree("/tmp");
  ASSERT_TRUE(tree.valid());
  tree.makeFolder("aaa/hung");
  tree.makeFolder("work/project");
  const auto text = withoutNewline(tool({"create", tree.path("work/project")}).out);
  ASSERT_FALSE(text.empty());
  // Deeper than the mount, so a breadth-first search meets the mount first.
  tree.move("work/project", "elsewhere/deeper/project");
  const auto numbers = testing::fileNumbersOf(tree.path("elsewhere/deeper/project"));
  const auto identityText = std::to_string(numbers.volume) + "/" + std::to_string(numbers.file);

  // The mount really never answers: a plain stat of it is still waiting when killed.
  const auto stat =
      runProcess({helper, tree.path("aaa/hung"), "1", "/usr/bin/stat", tree.path("aaa/hung")});
  if (stat.status == 77) GTEST_SKIP() << "no FUSE mount here: " << stat.err;
  // 124 means killed at the one second bound. With another status the mount did not hang, and the
  // runs below would prove nothing.
  ASSERT_EQ(stat.status, 124) << stat.err;

  for (const auto& args : {std::vector<std::string>{"resolve", text},
                           std::vector<std::string>{"identity", identityText}}) {
    // Killed at 10 s, twice the search's own bound.
    std::vector<std::string> command{helper, tree.path("aaa/hung"), "10"};
    // The helper makes the mount while it still has its capabilities, then runs the filter if
    // there is one, setpriv and the tool.
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    for (const char* word :
         {"/usr/bin/setpriv", "--inh-caps=-all", "--bounding-set=-all", "--", kTool.c_str()}) {
      command.push_back(word);
    }
    command.insert(command.end(), args.begin(), args.end());
    const auto outcome = runProcess(command);
    // The helper passes the tool's status on, so a search that hangs shows as 124 with the message
    // still running after 10 s.
    EXPECT_EQ(outcome.status, 0) << args[0] << ": " << outcome.err;
    EXPECT_EQ(outcome.out, tree.path("elsewhere/deeper/project")) << args[0];
  }
}

TEST(Process, TheSearchGoesOnBesideAMountThatNeverAnswers) {
  searchGoesOnBesideAMountThatNeverAnswers({});
}

TEST(Process, TheSearchGoesOnBesideAMountThatNeverAnswersWithoutOpenat2) {
  const auto wrapper = withoutOpenat2();
  if (!wrapper) GTEST_SKIP() << "no system call filter can be installed here";
  searchGoesOnBesideAMountThatNeverAnswers(*wrapper);
}

}  // namespace
}  // namespace scope
