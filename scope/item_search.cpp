#include "scope/item_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <deque>

#include "scope/item_facts.h"

namespace scope {
namespace {

// The clock is read once per this many entries: reading it per entry would cost more than the
// entry itself.
constexpr std::uint64_t kEntriesPerClockRead = 512;

struct Folder {
  std::string relative;
  std::uint64_t inode;
};

std::string parentOf(const std::string& relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string lastName(const std::string& relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

class MountSearch {
 public:
  MountSearch(const SearchArea& area, int rootFd, std::uint64_t inode, const Accept& accept,
              SearchBudget& budget)
      : area_(area), rootFd_(rootFd), inode_(inode), accept_(accept), budget_(budget) {}

  // Searches the subtree of `start`, not descending into its child `skip` (empty: none).
  std::optional<std::string> subtree(const std::string& start, const std::string& skip) {
    const auto facts = factsAt(rootFd_, start.empty() ? "." : start.c_str(), Follow::none);
    if (!facts || !onOurMount(*facts) || facts->fileType != S_IFDIR) return std::nullopt;
    std::deque<Folder> queue{{start, facts->inode}};
    bool first = true;
    while (!queue.empty() && !budget_.exhausted()) {
      Folder folder = std::move(queue.front());
      queue.pop_front();
      if (auto found = scanFolder(folder, first ? skip : std::string(), queue)) return found;
      first = false;
    }
    return std::nullopt;
  }

 private:
  bool onOurMount(const ItemFacts& facts) const {
    if (facts.device != area_.device) return false;
    return !facts.mountId || *facts.mountId == area_.mountId;
  }

  std::optional<std::string> scanFolder(const Folder& folder, const std::string& skip,
                                        std::deque<Folder>& queue) {
    const char* relative = folder.relative.empty() ? "." : folder.relative.c_str();
    const int fd = openat(rootFd_, relative, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = fdopendir(fd);
    if (!dir) {
      Descriptor closer(fd);
      return std::nullopt;
    }
    std::optional<std::string> found;
    // A folder renamed or replaced since it was queued is not this folder any more.
    const auto facts = factsOf(fd);
    if (facts && facts->inode == folder.inode && onOurMount(*facts)) {
      found = scanEntries(dir, folder, skip, queue);
    }
    closedir(dir);
    return found;
  }

  std::optional<std::string> scanEntries(DIR* dir, const Folder& folder, const std::string& skip,
                                         std::deque<Folder>& queue) {
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (!budget_.spend()) return std::nullopt;
      if (entry->d_ino == inode_) {
        const auto facts = factsAt(fd, name, Follow::none);
        if (facts && facts->inode == inode_ && onOurMount(*facts) && accept_(fd, name)) {
          return childPath(folder, name);
        }
      }
      if ((entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) && skip != name) {
        const auto facts = factsAt(fd, name, Follow::none);
        if (facts && facts->fileType == S_IFDIR && onOurMount(*facts)) {
          queue.push_back({childPath(folder, name), facts->inode});
        }
      }
    }
    return std::nullopt;
  }

  static std::string childPath(const Folder& folder, const char* name) {
    return folder.relative.empty() ? std::string(name) : folder.relative + "/" + name;
  }

  const SearchArea& area_;
  int rootFd_;
  std::uint64_t inode_;
  const Accept& accept_;
  SearchBudget& budget_;
};

}  // namespace

SearchBudget::SearchBudget(const SearchBound& bound, Clock clock)
    : entriesLeft_(bound.maxEntries),
      clock_(std::move(clock)),
      deadline_(clock_() + bound.maxTime) {}

bool SearchBudget::overTime() {
  return clock_() >= deadline_;
}

bool SearchBudget::spend() {
  if (exhausted_) return false;
  if (entriesLeft_ == 0 || (entriesLeft_ % kEntriesPerClockRead == 0 && overTime())) {
    exhausted_ = true;
    return false;
  }
  --entriesLeft_;
  return true;
}

std::optional<std::string> searchMount(const SearchArea& area, std::uint64_t inode,
                                       const Accept& accept, SearchBudget& budget) {
  Descriptor root(open(area.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return std::nullopt;
  const auto rootFacts = factsOf(root.get());
  if (!rootFacts || rootFacts->device != area.device ||
      (rootFacts->mountId && *rootFacts->mountId != area.mountId)) {
    return std::nullopt;
  }
  if (rootFacts->inode == inode && accept(root.get(), ".")) return std::string();

  MountSearch search(area, root.get(), inode, accept, budget);
  std::string start = area.start;
  std::string skip;
  while (true) {
    if (auto found = search.subtree(start, skip)) return found;
    if (start.empty() || budget.exhausted()) return std::nullopt;
    skip = lastName(start);
    start = parentOf(start);
  }
}

std::string joinPath(const std::string& base, const std::string& relative) {
  if (relative.empty()) return base;
  if (!base.empty() && base.back() == '/') return base + relative;
  return base + "/" + relative;
}

}  // namespace scope
