// Makes the bench's tree: every folder holds `files` empty files and, above the last level,
// `branch` folders, down to `depth` levels below the root.
//
//   scope_keeper_make_tree <root> <depth> <branch> <files>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int branch = 0;
int files = 0;

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

void fill(int folderFd, int levelsLeft) {
  for (int i = 0; i < files; ++i) {
    const std::string name = "f" + std::to_string(i);
    const int fd = openat(folderFd, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) fail("create " + name);
    close(fd);
  }
  if (levelsLeft == 0) return;
  for (int i = 0; i < branch; ++i) {
    const std::string name = "d" + std::to_string(i);
    if (mkdirat(folderFd, name.c_str(), 0755) != 0) fail("mkdir " + name);
    const int child = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (child < 0) fail("open " + name);
    fill(child, levelsLeft - 1);
    close(child);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <root> <depth> <branch> <files>\n", argv[0]);
    return 2;
  }
  const int depth = std::atoi(argv[2]);
  branch = std::atoi(argv[3]);
  files = std::atoi(argv[4]);
  mkdir(argv[1], 0755);
  const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) fail(argv[1]);
  fill(root, depth);
  close(root);
  return 0;
}
