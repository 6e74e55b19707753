/*
 * Runs the command line inside the test process and compares the exit status and the exact text of
 * both output streams with what is expected. A malformed command gives 2 and a lookup that finds
 * nothing gives 1, both without output; a refused move gives the errno and its message on the
 * error stream. The tests share no state: the moves and the create test build their own trees
 * under /tmp, and the last test makes and removes a cgroup folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <sstream>

#include "scope/base64.h"
#include "scope/scope_keeper.h"
#include "scope/tests/outcome.h"
#include "scope/tests/temp_tree.h"

namespace scope {
namespace {

// Each row fails for one of three reasons: a wrong number of operands, a verb that does not match
// exactly, or an operand that does not parse. 18446744073709551616 is 2 to the power 64, one more
// than 64 bits hold, and Zm9 has three characters where base64 text comes in groups of four.
TEST(CommandLine, MalformedCommandLinesEndWithStatus2AndNoOutput) {
  const std::vector<std::vector<std::string>> cases = {
      {"scope-keeper"},
      {"scope-keeper", "create"},
      {"scope-keeper", "create", "/tmp", "/tmp"},    // create with two operands
      {"scope-keeper", "move-exclusive", "/tmp/a"},  // move-exclusive with one
      {"scope-keeper", "move-exclusive", "/tmp/a", "/tmp/b", "/tmp/c"},
      {"scope-keeper", "resolve", "Zm9v", "Zm9v"},
      {"scope-keeper", "identity", "1/2", "3/4"},
      {"scope-keeper", "Create", "/tmp"},  // verbs are case-sensitive
      {"scope-keeper", "create ", "/tmp"},
      {"scope-keeper", "MOVE-EXCLUSIVE", "/tmp/a", "/tmp/b"},
      {"scope-keeper", "bookmark", "/tmp"},
      {"scope-keeper", "", "/tmp"},
      {"scope-keeper", "identity", "12/34/56"},
      {"scope-keeper", "identity", "-1/5"},
      {"scope-keeper", "identity", "18446744073709551616/1"},
      {"scope-keeper", "identity", "12"},
      {"scope-keeper", "resolve", "Zm9v\n"},
      {"scope-keeper", "resolve", "Zm\n9v"},
      {"scope-keeper", "resolve", "Zm9"},
  };
  for (const auto& args : cases) {
    const auto outcome = runInProcess(args);
    // The first two rows have no args[2], so their message stays empty rather than reading past
    // the end.
    const std::string shown = args.size() > 2 ? args[1] + " " + args[2] : "";
    EXPECT_EQ(outcome.status, 2) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    EXPECT_EQ(outcome.err, "") << shown;
  }
}

// These operands pass the syntax checks but lead to no item, which is what separates status 1 from
// 2. So -0/5 belongs here, as it reads as volume 0, while -1/5 is malformed. Each row has three
// words, so args[2] exists.
TEST(CommandLine, FailedLookupsEndWithStatus1AndNoOutput) {
  const std::vector<std::vector<std::string>> cases = {
      {"scope-keeper", "create", "/nonexistent/scope-keeper/item"},
      {"scope-keeper", "create", ""},
      {"scope-keeper", "resolve", ""},          // valid base64 of no bytes
      {"scope-keeper", "resolve", "Zm9vYmFy"},  // valid base64, not a bookmark
      {"scope-keeper", "identity", "0/2"},      // no mounted volume has number 0
      {"scope-keeper", "identity", "-0/5"},
  };
  for (const auto& args : cases) {
    const auto outcome = runInProcess(args);
    EXPECT_EQ(outcome.status, 1) << args[1] << " " << args[2];
    EXPECT_EQ(outcome.out, "") << args[1] << " " << args[2];
    EXPECT_EQ(outcome.err, "") << args[1] << " " << args[2];
  }
}

TEST(CommandLine, CreatePrintsOneLineOfBookmarkTextThatResolveTakesBack) {
  testing::TempTree tree("/tmp");
  ASSERT_TRUE(tree.valid());
  tree.makeFolder("project");
  const auto created = runInProcess({"scope-keeper", "create", tree.path("project")});
  ASSERT_EQ(created.status, 0);
  ASSERT_FALSE(created.out.empty());
  // The first newline is also the last character, so there is exactly one line. With empty output
  // both sides would be npos and match, which is why emptiness is ruled out above.
  EXPECT_EQ(created.out.find('\n'), created.out.size() - 1);
  const auto text = created.out.substr(0, created.out.size() - 1);
  EXPECT_TRUE(decodeBase64(text).has_value());
  EXPECT_EQ(created.err, "");

  const auto resolved = runInProcess({"scope-keeper", "resolve", text});
  EXPECT_EQ(resolved.status, 0);
  EXPECT_EQ(resolved.out, tree.path("project"));
  EXPECT_EQ(resolved.err, "");
}

// A file that cannot be opened gives an empty string, so a lost file shows as a mismatch with its
// expected text.
std::string contentOf(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CommandLine, MoveExclusiveRenamesOnlyOntoAFreeName) {
  struct MoveCase {
    const char* what;
    const char* source;       // "source" (a file) or "project" (a folder holding "mine")
    const char* destination;  // relative to the tree; what is there is made below
    int status;
    const char* text;
  };
  // The status is the errno itself, 17 for EEXIST and 2 for ENOENT, and the text is its message.
  const MoveCase cases[] = {
      {"free name", "source", "free", 0, ""},
      {"existing file", "source", "file", 17, "File exists"},
      {"existing folder", "source", "folder", 17, "File exists"},
      // A plain rename would put the folder in place of the empty one.
      {"folder onto an empty folder", "project", "folder", 17, "File exists"},
      {"dangling symbolic link", "source", "dangling", 17, "File exists"},
      {"missing parent", "source", "nowhere/free", 2, "No such file or directory"},
  };
  for (const auto& c : cases) {
    testing::TempTree tree("/tmp");
    ASSERT_TRUE(tree.valid());
    tree.makeFile("source", "mine");
    tree.makeFile("project/mine", "mine");
    tree.makeFile("file", "theirs");
    tree.makeFolder("folder");
    // The link's target does not exist, so a check that follows links would take the name for
    // free.
    ASSERT_EQ(symlink("nothing-here", tree.path("dangling").c_str()), 0);
    // A rename keeps the inode number, so finding it at the destination shows that the item itself
    // moved, not a copy. Number 0 stands for no item in these checks.
    const auto moved = testing::fileNumbersOf(tree.path(c.source)).file;

    const auto outcome = runInProcess(
        {"scope-keeper", "move-exclusive", tree.path(c.source), tree.path(c.destination)});
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(outcome.err, c.text) << c.what;
    EXPECT_EQ(outcome.out, "") << c.what;
    if (c.status == 0) {
      EXPECT_EQ(testing::fileNumbersOf(tree.path(c.destination)).file, moved);
      EXPECT_EQ(testing::fileNumbersOf(tree.path(c.source)).file, 0u);
    } else {
      EXPECT_EQ(testing::fileNumbersOf(tree.path(c.source)).file, moved) << c.what;
      EXPECT_EQ(contentOf(tree.path("source")), "mine") << c.what;
      EXPECT_EQ(contentOf(tree.path("project/mine")), "mine") << c.what;
      EXPECT_EQ(contentOf(tree.path("file")), "theirs") << c.what;
      struct stat folder {};
      EXPECT_EQ(lstat(tree.path("folder").c_str(), &folder), 0) << c.what;
      EXPECT_TRUE(S_ISDIR(folder.st_mode)) << c.what;
      // If the project folder had replaced the empty one, its file would now be here.
      EXPECT_EQ(testing::fileNumbersOf(tree.path("folder/mine")).file, 0u) << c.what;
      // readlink adds no terminating zero; the zeroed array and the byte held back supply it for
      // the string comparison.
      char target[64] = {};
      EXPECT_GT(readlink(tree.path("dangling").c_str(), target, sizeof target - 1), 0);
      EXPECT_STREQ(target, "nothing-here");
    }
  }
}

// Status 2 here is ENOENT, the same number a malformed command line gives; only the message tells
// the two apart.
TEST(CommandLine, MoveExclusiveFromAMissingSourceExitsWithENOENT) {
  testing::TempTree tree("/tmp");
  ASSERT_TRUE(tree.valid());
  const auto outcome =
      runInProcess({"scope-keeper", "move-exclusive", tree.path("missing"), tree.path("free")});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "No such file or directory");
  EXPECT_EQ(outcome.out, "");
}

TEST(CommandLine, MoveExclusiveReportsAFileSystemThatCannotRenameExclusively) {
  // kernfs (the cgroup file systems) renames folders but refuses every rename flag; a fresh empty
  // cgroup is the one such folder we may make and remove.
  std::string parent, source;
  for (const char* candidate :
       {"/sys/fs/cgroup/unified", "/sys/fs/cgroup", "/sys/fs/cgroup/pids"}) {
    const auto type = testing::fsTypeOf(candidate);
    if (type != "cgroup2" && type != "cgroup") continue;  // /sys/fs/cgroup may be a tmpfs
    const std::string folder = std::string(candidate) + "/scope-keeper-" + std::to_string(getpid());
    if (mkdir(folder.c_str(), 0755) == 0) {
      parent = candidate;
      source = folder;
      break;
    }
  }
  if (source.empty()) GTEST_SKIP() << "no cgroup folder can be made here";
  const auto destination = source + "-renamed";
  const auto outcome = runInProcess({"scope-keeper", "move-exclusive", source, destination});
  // Both names are looked up before rmdir, which removes the folder under whichever name it then
  // has.
  const bool sourceLeft = testing::fileNumbersOf(source).file != 0;
  const bool destinationMade = testing::fileNumbersOf(destination).file != 0;
  rmdir(sourceLeft ? source.c_str() : destination.c_str());
  EXPECT_EQ(outcome.status, EINVAL) << parent;
  EXPECT_EQ(outcome.err, "Invalid argument");
  EXPECT_TRUE(sourceLeft);  // no plain rename in its place
  EXPECT_FALSE(destinationMade);
}

}  // namespace
}  // namespace scope
