#include "scope/item_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string_view>

#include "scope/item_facts.h"

namespace scope {
namespace {

// The clock is read once per this many entries: reading it per entry would cost more than the
// entry itself.
constexpr std::uint64_t kEntriesPerClockRead = 512;

// One getdents64 call reads into this: room for several hundred entries.
constexpr std::size_t kListingBytes = 32 * 1024;

struct Folder {
  std::string relative;
  off64_t resumeAt = 0;  // the listing position where its last turn stopped; 0: the start
};

std::string parentOf(const std::string& relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string lastName(const std::string& relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::string childPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty()) path += '/';
  path += name;
  return path;
}

using NameSet = std::set<std::string, std::less<>>;

class MountSearch {
 public:
  MountSearch(const SearchArea& area, int rootFd, std::uint64_t inode, const Accept& accept,
              SearchBudget& budget)
      : area_(area),
        rootFd_(rootFd),
        inode_(inode),
        accept_(accept),
        budget_(budget),
        listing_(kListingBytes) {
    if (area.mountPointsInside) {
      for (const auto& point : *area.mountPointsInside) {
        coveredNames_[parentOf(point)].insert(lastName(point));
      }
    }
  }

  // Searches the subtree of `start`, not descending into its child `skip` (empty: none).
  std::optional<std::string> subtree(const std::string& start, const std::string& skip) {
    std::deque<Folder> queue{{start}};
    while (!queue.empty() && !budget_.exhausted()) {
      Folder folder = std::move(queue.front());
      queue.pop_front();
      const std::string* skipHere = folder.relative == start && !skip.empty() ? &skip : nullptr;
      if (auto found = takeTurn(folder, skipHere, queue)) return found;
    }
    return std::nullopt;
  }

 private:
  bool onOurMount(const ItemFacts& facts) const {
    if (facts.device != area_.device) return false;
    return !facts.mountId || *facts.mountId == area_.mountId;
  }

  // Reads one slice of a folder's listing; the folder goes to the back of the queue when it
  // has more.
  std::optional<std::string> takeTurn(Folder& folder, const std::string* skip,
                                      std::deque<Folder>& queue) {
    const char* relative = folder.relative.empty() ? "." : folder.relative.c_str();
    const Descriptor fd(openat(rootFd_, relative, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    // A folder replaced by a mount since it was queued is not ours to read.
    const auto facts = factsOf(fd.get());
    if (!facts || !onOurMount(*facts)) return std::nullopt;
    if (folder.resumeAt != 0 && lseek(fd.get(), folder.resumeAt, SEEK_SET) < 0) {
      return std::nullopt;
    }
    const auto covered = coveredNames_.find(folder.relative);
    const NameSet* mountPoints = covered == coveredNames_.end() ? nullptr : &covered->second;
    std::uint64_t read = 0;
    while (true) {
      const ssize_t size = getdents64(fd.get(), listing_.data(), listing_.size());
      if (size <= 0) return std::nullopt;
      for (ssize_t at = 0; at < size;) {
        const auto* entry = reinterpret_cast<const dirent64*>(listing_.data() + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (isDotOrDotDot(name)) continue;
        if (!budget_.spend()) return std::nullopt;
        if (mountPoints && mountPoints->contains(std::string_view(name))) continue;
        if (entry->d_ino == inode_) {
          const auto candidate = factsAt(fd.get(), name, Follow::none);
          if (candidate && candidate->inode == inode_ && onOurMount(*candidate) &&
              accept_(fd.get(), name)) {
            return childPath(folder.relative, name);
          }
        }
        if ((!skip || *skip != name) && isFolderToEnter(fd.get(), *entry)) {
          queue.push_back({childPath(folder.relative, name)});
        }
        if (++read == budget_.entriesPerTurn()) {
          queue.push_back({std::move(folder.relative), entry->d_off});
          return std::nullopt;
        }
      }
    }
  }

  // With the mount table, a folder the listing names is on this mount unless a mount sits on
  // it; without it, or when the listing gives no type, a stat that does not wait on the file
  // system (nor trigger an automount) tells.
  bool isFolderToEnter(int dirFd, const dirent64& entry) const {
    if (entry.d_type == DT_DIR && area_.mountPointsInside) return true;
    if (entry.d_type != DT_DIR && entry.d_type != DT_UNKNOWN) return false;
    const auto facts = factsAt(dirFd, entry.d_name, Follow::none);
    return facts && facts->fileType == S_IFDIR && onOurMount(*facts);
  }

  const SearchArea& area_;
  int rootFd_;
  std::uint64_t inode_;
  const Accept& accept_;
  SearchBudget& budget_;
  std::vector<char> listing_;
  std::map<std::string, NameSet, std::less<>> coveredNames_;
};

}  // namespace

SearchBudget::SearchBudget(const SearchBound& bound, Clock clock)
    : entriesLeft_(bound.maxEntries),
      entriesPerTurn_(std::max<std::uint64_t>(bound.entriesPerTurn, 1)),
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
