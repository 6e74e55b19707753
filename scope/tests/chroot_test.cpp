// Runs inside a changed root directory, where the mount holding the items is not in the mount
// table (its mount point lies outside the new root) or there is no /proc at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <sstream>

#include "scope/scope_keeper.h"
#include "scope/tests/temp_tree.h"
#include "tests/support/case_names.h"

namespace scope {
namespace {

constexpr int kNotPermitted = 77;

// Runs `body` in a child process whose root is `root` (with /proc bound in when asked) and
// answers what it wrote; none when this process may not change its root or mounts.
std::optional<std::string> inChangedRoot(const std::string& root, bool withProc,
                                         const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    if (withProc) {
      const std::string procInside = root + "/proc";
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mkdir(procInside.c_str(), 0755) != 0 ||
          mount("/proc", procInside.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        _exit(kNotPermitted);
      }
    }
    if (chroot(root.c_str()) != 0 || chdir("/") != 0) _exit(kNotPermitted);
    const auto text = body();
    const bool written =
        write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(written ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotPermitted) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

struct RootCase {
  const char* base;
  bool withProc;
  bool byHandle;
};

void PrintTo(const RootCase& c, std::ostream* os) {
  *os << c.base << (c.withProc ? " with /proc" : " without /proc")
      << (c.byHandle ? " by handle" : " search only");
}

class ChangedRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(ChangedRoot, BookmarksAndIdentitiesWorkWhereTheMountIsNotListed) {
  testing::TempTree tree(GetParam().base);
  if (!tree.valid()) GTEST_SKIP() << GetParam().base << " is not a writable folder here";
  tree.makeFolder("work/project/src");
  tree.makeFolder("elsewhere");
  const auto numbers = testing::fileNumbersOf(tree.path("work/project"));
  const auto identityText = std::to_string(numbers.volume) + "/" + std::to_string(numbers.file);

  LookupOptions options;
  options.mayOpenByHandle = GetParam().byHandle;
  const auto body = [&] {
    std::ostringstream log;
    const auto step = [&](const std::vector<std::string>& args) {
      std::ostringstream out, err;
      const int status = run(args, out, err, options);
      log << args[1] << " " << status << " " << out.str()
          << (out.str().ends_with('\n') ? "" : "\n");
      return out.str();
    };
    auto text = step({"scope-keeper", "create", "/work/project"});
    if (!text.empty()) text.pop_back();
    step({"scope-keeper", "resolve", text});
    if (rename("/work/project", "/elsewhere/project") != 0) log << "rename failed\n";
    step({"scope-keeper", "resolve", text});
    step({"scope-keeper", "identity", identityText});
    return log.str();
  };
  const auto log = inChangedRoot(tree.root(), GetParam().withProc, body);
  if (!log) GTEST_SKIP() << "this process may not change its root or mount /proc";

  std::istringstream lines(*log);
  std::string create;
  std::getline(lines, create);
  EXPECT_EQ(create.rfind("create 0 ", 0), 0u) << create;
  std::string rest((std::istreambuf_iterator<char>(lines)), {});
  EXPECT_EQ(rest,
            "resolve 0 /work/project\n"
            "resolve 0 /elsewhere/project\n"
            "identity 0 /elsewhere/project\n");
}

INSTANTIATE_TEST_SUITE_P(Roots, ChangedRoot,
                         ::testing::Values(RootCase{"/tmp", false, true},
                                           RootCase{"/tmp", true, true},
                                           RootCase{"/tmp", true, false},
                                           RootCase{"/dev/shm", false, true},
                                           RootCase{"/dev/shm", true, false}),
                         [](const auto& info) {
                           const RootCase& c = info.param;
                           return testsupport::caseName(
                               std::string(c.base) + (c.withProc ? " with proc" : " without proc") +
                               (c.byHandle ? " by handle" : " by search"));
                         });

}  // namespace
}  // namespace scope
