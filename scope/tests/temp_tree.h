#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace scope::testing {

// A fresh folder under `base` (for example /tmp or /dev/shm), removed with its contents on
// destruction, locked folders included.
class TempTree {
 public:
  explicit TempTree(const std::string& base);
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree();

  bool valid() const { return !root_.empty(); }
  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // Each makes the missing parents too; they abort the test run on failure.
  void makeFolder(const std::string& relative) const;
  void makeFile(const std::string& relative, const std::string& content = "") const;
  void move(const std::string& from, const std::string& to) const;
  void remove(const std::string& relative) const;

 private:
  std::string root_;
};

struct FileNumbers {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
};

// st_dev and st_ino of a path (no symbolic link followed); zeros when it does not exist.
FileNumbers fileNumbersOf(const std::string& path);

// The file system type name mountinfo shows for the mount holding `path`.
std::string fsTypeOf(const std::string& path);

// The mount point of the mount holding `path`.
std::string mountPointOf(const std::string& path);

// Whether this process may open files by handle on the volume of `path` (CAP_DAC_READ_SEARCH).
bool mayOpenByHandle(const std::string& path);

void removeTree(const std::string& path);

}  // namespace scope::testing
