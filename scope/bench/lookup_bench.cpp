// Lookups on a tree of 100,000 entries, against `find -inum` on the same tree.
//
//   SCOPE_BENCH_BASE=/tmp build/bin/scope_keeper_bench     (default: /dev/shm, else /tmp)
//
// The tree: 100 folders of 10 folders of 99 files (100,100 entries). The tracked folder starts
// at d00/s0/project and is moved to d99/s9/project, the far end of the tree for a search.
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
};

std::string baseFolder() {
  if (const char* base = std::getenv("SCOPE_BENCH_BASE")) return base;
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

char name(const char* prefix, int i, char* out) {
  std::snprintf(out, 16, "%s%02d", prefix, i);
  return 0;
}

Scene& scene() {
  static Scene s = [] {
    Scene made;
    made.tree = std::make_unique<TempTree>(baseFolder());
    if (!made.tree->valid()) std::abort();
    const auto& tree = *made.tree;
    char d[16], sub[16], file[16];
    for (int i = 0; i < 100; ++i) {
      name("d", i, d);
      for (int j = 0; j < 10; ++j) {
        name("s", j, sub);
        const std::string folder = std::string(d) + "/" + sub;
        tree.makeFolder(folder);
        for (int k = 0; k < 99; ++k) {
          name("f", k, file);
          const int fd = open(tree.path(folder + "/" + file).c_str(), O_CREAT | O_WRONLY, 0644);
          if (fd < 0) std::abort();
          close(fd);
        }
      }
    }
    tree.makeFolder("d00/s00/project");
    made.record = *scope::makeBookmark(tree.path("d00/s00/project"));
    tree.move("d00/s00/project", "d99/s09/project");
    made.moved = scope::testing::fileNumbersOf(tree.path("d99/s09/project"));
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

// The peer: find over the tree, stopping at the first match.
void findInumTree(benchmark::State& state) {
  auto& s = scene();
  const auto inum = std::to_string(s.moved.file);
  for (auto _ : state) {
    runQuietly({"find", s.tree->root(), "-xdev", "-inum", inum, "-print", "-quit"});
  }
}

// The peer over the whole volume, as the identity search must do.
void findInumVolume(benchmark::State& state) {
  auto& s = scene();
  const auto inum = std::to_string(s.moved.file);
  for (auto _ : state) {
    runQuietly({"find", s.mountPoint, "-xdev", "-inum", inum, "-print", "-quit"});
  }
}

// Our search over exactly the tree find walks.
void searchTree(benchmark::State& state) {
  auto& s = scene();
  const auto facts = scope::factsAt(AT_FDCWD, s.tree->root().c_str(), scope::Follow::none);
  const scope::SearchArea area{s.tree->root(), *facts->mountId, facts->device, ""};
  const scope::Accept any = [](int, const char*) { return true; };
  for (auto _ : state) {
    scope::SearchBudget budget(scope::SearchBound{},
                               [] { return std::chrono::steady_clock::now(); });
    auto found = scope::searchMount(area, s.moved.file, any, budget);
    if (!found) state.SkipWithError("not found");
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

BENCHMARK(findInumTree)->Unit(benchmark::kMillisecond);
BENCHMARK(searchTree)->Unit(benchmark::kMillisecond);
BENCHMARK(findInumVolume)->Unit(benchmark::kMillisecond);
BENCHMARK(identity)->ArgName("byHandle")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(resolveAfterMove)->ArgName("byHandle")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
