// Lookups on a tree of 100,000 entries, against `find -inum` on the same tree.
//
//   SCOPE_BENCH_BASE=/tmp build/bin/scope_keeper_bench     (default: /dev/shm, else /tmp)
//
// The tree: 100 folders of 10 folders of 99 files (100,100 entries). The tracked folder starts
// at d00/s00/project and is moved to d50/s05/inner/project, one level below every other entry:
// the breadth-first search reads the whole tree before it meets it (its worst case), while
// find's depth-first walk meets it after about half (the listing order decides).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "scope/bookmark_record.h"
#include "scope/item_facts.h"
#include "scope/locate.h"
#include "scope/mounts.h"
#include "scope/tests/temp_tree.h"

extern char** environ;

namespace {

using scope::testing::TempTree;

struct Scene {
  std::unique_ptr<TempTree> tree;
  scope::BookmarkRecord record;
  scope::testing::FileNumbers moved;
  std::string mountPoint;
  std::uint64_t missing = 0;
};

std::string baseFolder() {
  if (const char* base = std::getenv("SCOPE_BENCH_BASE")) return base;
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

std::string numbered(const char* prefix, int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%02d", prefix, i);
  return text;
}

Scene& scene() {
  static Scene s = [] {
    Scene made;
    made.tree = std::make_unique<TempTree>(baseFolder());
    if (!made.tree->valid()) std::abort();
    const auto& tree = *made.tree;
    for (int i = 0; i < 100; ++i) {
      for (int j = 0; j < 10; ++j) {
        const std::string folder = numbered("d", i) + "/" + numbered("s", j);
        tree.makeFolder(folder);
        for (int k = 0; k < 99; ++k) {
          const auto file = tree.path(folder + "/" + numbered("f", k));
          const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
          if (fd < 0) std::abort();
          close(fd);
        }
      }
    }
    tree.makeFolder("d00/s00/project");
    made.record = *scope::makeBookmark(tree.path("d00/s00/project"));
    tree.move("d00/s00/project", "d50/s05/inner/project");
    made.moved = scope::testing::fileNumbersOf(tree.path("d50/s05/inner/project"));
    // A number no entry of the tree has, for whole-tree walks.
    made.missing = made.moved.file + 1'000'000'000;
    const auto facts = scope::factsAt(AT_FDCWD, tree.root().c_str(), scope::Follow::none);
    const auto mounts = scope::readMountTable();
    made.mountPoint = scope::findMountById(mounts, *facts->mountId)->mountPoint;
    std::fprintf(stderr, "tree %s (%s), mount point %s\n", tree.root().c_str(),
                 scope::testing::fsTypeOf(tree.root()).c_str(), made.mountPoint.c_str());
    return made;
  }();
  return s;
}

void runQuietly(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  int status;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
}

scope::LookupOptions options(bool byHandle) {
  scope::LookupOptions o;
  o.mayOpenByHandle = byHandle;
  return o;
}

// The peer: find over the tree, stopping at the first match (-quit) or walking all of it.
void findInumTree(benchmark::State& state) {
  auto& s = scene();
  const auto inum = std::to_string(s.moved.file);
  std::vector<std::string> command{"find", s.tree->root(), "-xdev", "-inum", inum, "-print"};
  if (state.range(0)) command.push_back("-quit");
  for (auto _ : state) runQuietly(command);
}

// The peer over the whole volume, as the identity search without the handle must do.
void findInumVolume(benchmark::State& state) {
  auto& s = scene();
  const auto inum = std::to_string(s.moved.file);
  for (auto _ : state) {
    runQuietly({"find", s.mountPoint, "-xdev", "-inum", inum, "-print", "-quit"});
  }
}

// Our search over exactly the tree find walks: for the moved folder, and for a number that is
// not there (the whole tree read, as find without -quit).
void searchTree(benchmark::State& state) {
  auto& s = scene();
  const auto facts = scope::factsAt(AT_FDCWD, s.tree->root().c_str(), scope::Follow::none);
  // No mount sits inside the tree.
  const scope::SearchArea area{s.tree->root(), *facts->mountId, facts->device, "",
                               std::vector<std::string>{}};
  const scope::Accept any = [](int, const char*) { return true; };
  const bool present = state.range(0) != 0;
  const auto inode = present ? s.moved.file : s.missing;
  for (auto _ : state) {
    scope::SearchBudget budget(scope::SearchBound{},
                               [] { return std::chrono::steady_clock::now(); });
    auto found = scope::searchMount(area, inode, any, budget);
    if (found.has_value() != present) state.SkipWithError("unexpected answer");
    benchmark::DoNotOptimize(found);
  }
}

void identity(benchmark::State& state) {
  auto& s = scene();
  const auto o = options(state.range(0) != 0);
  for (auto _ : state) {
    auto found = scope::locateIdentity({s.moved.volume, s.moved.file}, o);
    if (!found) state.SkipWithError("not found");
    benchmark::DoNotOptimize(found);
  }
}

void resolveAfterMove(benchmark::State& state) {
  auto& s = scene();
  const auto o = options(state.range(0) != 0);
  for (auto _ : state) {
    auto found = scope::resolveBookmark(s.record, o);
    if (!found) state.SkipWithError("not found");
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(findInumTree)
    ->ArgName("quit")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(searchTree)
    ->ArgName("present")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(findInumVolume)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(identity)
    ->ArgName("byHandle")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(resolveAfterMove)
    ->ArgName("byHandle")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
