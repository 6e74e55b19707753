// The verbs on the system's own services, as the host uses them: a bookmark followed across a
// move, a file identity looked up, an exclusive rename refused. The same cases on every system
// (on a Mac: the URL bookmark service, /.vol and renamex_np on APFS).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scope/scope_keeper.h"
#include "scope/tests/outcome.h"

namespace scope {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, by its real path (on a Mac /tmp and the
// temporary folder are reached through symbolic links; the tool answers real paths).
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "scope-verbs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root_ = fs::canonical(pattern);
  }
  ~Scratch() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

std::string identityOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + "/" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

TEST(Verbs, ABookmarkFollowsTheFolderAcrossAMove) {
  Scratch scratch;
  ASSERT_FALSE(scratch.root_.empty());
  fs::create_directories(scratch.root_ / "projects" / "项目 one");
  const auto created =
      runInProcess({"scope-keeper", "create", (scratch.root_ / "projects" / "项目 one").string()});
  ASSERT_EQ(created.status, 0);
  ASSERT_EQ(created.out.find('\n'), created.out.size() - 1);
  const std::string text = created.out.substr(0, created.out.size() - 1);

  auto resolved = runInProcess({"scope-keeper", "resolve", text});
  EXPECT_EQ(resolved.status, 0);
  EXPECT_EQ(resolved.out, (scratch.root_ / "projects" / "项目 one").string());

  fs::create_directories(scratch.root_ / "archive");
  fs::rename(scratch.root_ / "projects" / "项目 one", scratch.root_ / "archive" / "moved");
  resolved = runInProcess({"scope-keeper", "resolve", text});
  EXPECT_EQ(resolved.status, 0);
  EXPECT_EQ(resolved.out, (scratch.root_ / "archive" / "moved").string());
  EXPECT_EQ(resolved.err, "");

  EXPECT_EQ(runInProcess({"scope-keeper", "resolve", text + "\n"}).status, 2);
  EXPECT_EQ(runInProcess({"scope-keeper", "create", (scratch.root_ / "none").string()}).status, 1);
}

TEST(Verbs, AFileIdentityLeadsToTheItemWhereverItIsNow) {
  Scratch scratch;
  ASSERT_FALSE(scratch.root_.empty());
  fs::create_directories(scratch.root_ / "a");
  const std::string identity = identityOf(scratch.root_ / "a");
  ASSERT_NE(identity, "");
  auto found = runInProcess({"scope-keeper", "identity", identity});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, (scratch.root_ / "a").string());

  fs::rename(scratch.root_ / "a", scratch.root_ / "b");
  found = runInProcess({"scope-keeper", "identity", "/" + identity + "/"});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, (scratch.root_ / "b").string());
}

TEST(Verbs, AnExclusiveMoveOntoATakenNameLeavesBothItems) {
  Scratch scratch;
  ASSERT_FALSE(scratch.root_.empty());
  std::ofstream(scratch.root_ / "from") << "source";
  std::ofstream(scratch.root_ / "to") << "taken";
  const auto refused =
      runInProcess({"scope-keeper", "move-exclusive", (scratch.root_ / "from").string(),
                    (scratch.root_ / "to").string()});
  EXPECT_EQ(refused.status, EEXIST);
  EXPECT_EQ(refused.err, std::strerror(EEXIST));
  EXPECT_EQ(refused.out, "");
  std::ifstream to(scratch.root_ / "to");
  std::string content((std::istreambuf_iterator<char>(to)), {});
  EXPECT_EQ(content, "taken");
  EXPECT_TRUE(fs::exists(scratch.root_ / "from"));

  const auto moved =
      runInProcess({"scope-keeper", "move-exclusive", (scratch.root_ / "from").string(),
                    (scratch.root_ / "free").string()});
  EXPECT_EQ(moved.status, 0);
  EXPECT_TRUE(fs::exists(scratch.root_ / "free"));
  EXPECT_FALSE(fs::exists(scratch.root_ / "from"));
}

}  // namespace
}  // namespace scope
