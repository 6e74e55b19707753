#include "scope/item_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <limits>
#include <map>
#include <string_view>

#include "scope/item_facts.h"

namespace scope {
namespace {

// The clock is read once per this many entries: reading it per entry would cost more than the
// entry itself.
constexpr std::uint64_t kEntriesPerClockRead = 512;

// One getdents64 call reads into this: a few thousand entries, so a large folder takes few calls.
constexpr std::size_t kListingBytes = 128 * 1024;

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

void appendPiece(std::string& path, std::string_view piece) {
  if (!path.empty()) path += '/';
  path += piece;
}

// The folders on the way to the mount points that sit on the searched mount: node 0 is the
// mount's root. Only the entries of a folder on such a way are compared with names.
class MountPointTree {
 public:
  explicit MountPointTree(const std::vector<std::string>& points) : nodes_(1) {
    for (const auto& point : points) {
      std::uint32_t node = 0;
      std::size_t start = 0;
      while (start <= point.size()) {
        auto end = point.find('/', start);
        if (end == std::string::npos) end = point.size();
        if (end > start) node = childOrNew(node, point.substr(start, end - start));
        start = end + 1;
      }
      if (node != 0) nodes_[node].mountPoint = true;
    }
  }

  // The node of `name` inside `node`, kNone when no mount point lies at or below it.
  std::uint32_t child(std::uint32_t node, std::string_view name) const {
    if (node == kNone) return kNone;
    const auto& children = nodes_[node].children;
    const auto it = children.find(name);
    return it == children.end() ? kNone : it->second;
  }

  bool isMountPoint(std::uint32_t node) const { return node != kNone && nodes_[node].mountPoint; }

  // The node of a folder given by its path from the mount's root.
  std::uint32_t nodeOf(const std::string& relative) const {
    std::uint32_t node = 0;
    std::size_t start = 0;
    while (node != kNone && start < relative.size()) {
      auto end = relative.find('/', start);
      if (end == std::string::npos) end = relative.size();
      node = child(node, std::string_view(relative).substr(start, end - start));
      start = end + 1;
    }
    return node;
  }

 private:
  struct Node {
    bool mountPoint = false;
    std::map<std::string, std::uint32_t, std::less<>> children;
  };

  std::uint32_t childOrNew(std::uint32_t node, const std::string& name) {
    const auto it = nodes_[node].children.find(name);
    if (it != nodes_[node].children.end()) return it->second;
    const auto created = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_[node].children.emplace(name, created);
    return created;
  }

  std::vector<Node> nodes_;
};

// A folder the search has met: its name inside its parent (in the name pool), so no path is
// built for it unless it is reopened from the root or holds the item.
struct FolderRecord {
  std::uint32_t parent;  // kNone: the folder a subtree search starts from
  std::uint32_t coverNode;
  std::uint64_t nameAt;
};

struct Turn {
  std::uint32_t folder;
  off64_t resumeAt;  // the listing position where its last turn stopped; 0: the start
};

class MountSearch {
 public:
  MountSearch(const SearchArea& area, int rootFd, std::uint64_t inode, const Accept& accept,
              SearchBudget& budget)
      : area_(area),
        rootFd_(rootFd),
        inode_(inode),
        accept_(accept),
        budget_(budget),
        mountPoints_(area.mountPointsInside.value_or(std::vector<std::string>{})),
        listing_(kListingBytes) {}

  // Searches the subtree of `start`, not descending into its child `skip` (empty: none).
  std::optional<std::string> subtree(const std::string& start, const std::string& skip) {
    start_ = start;
    folders_.clear();
    names_.clear();
    heldFolder_ = kNone;
    held_ = Descriptor();
    folders_.push_back({kNone, mountPoints_.nodeOf(start), 0});
    names_.push_back('\0');
    std::deque<Turn> queue{{0, 0}};
    while (!queue.empty() && !budget_.exhausted()) {
      const Turn turn = queue.front();
      queue.pop_front();
      const std::string* skipHere = turn.folder == 0 && !skip.empty() ? &skip : nullptr;
      if (auto found = takeTurn(turn, skipHere, queue)) return found;
    }
    return std::nullopt;
  }

 private:
  bool onOurMount(const ItemFacts& facts) const {
    if (facts.device != area_.device) return false;
    return !facts.mountId || *facts.mountId == area_.mountId;
  }

  const char* nameOf(std::uint32_t folder) const { return names_.data() + folders_[folder].nameAt; }

  // The folder's path from the searched mount's root.
  std::string pathOf(std::uint32_t folder) const {
    std::vector<std::uint32_t> chain;
    for (auto f = folder; folders_[f].parent != kNone; f = folders_[f].parent) chain.push_back(f);
    std::string path = start_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) appendPiece(path, nameOf(*it));
    return path;
  }

  // Opens a folder below `dirFd` without following a symbolic link or crossing into another
  // mount (a folder replaced by a mount since it was queued is not ours to read). openat2 refuses
  // both in the lookup itself; where the kernel or a sandbox lacks it, the folder is statted
  // once it is open.
  Descriptor openBelow(int dirFd, const char* path) {
    if (hasOpenat2_) {
      open_how how{};
      how.flags = kFolderOpenFlags;
      how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
      const int fd = static_cast<int>(syscall(SYS_openat2, dirFd, path, &how, sizeof how));
      if (fd >= 0) return Descriptor(fd);
      if (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG)
        return Descriptor();
      hasOpenat2_ = false;
    }
    Descriptor fd(openat(dirFd, path, kFolderOpenFlags));
    if (!fd.valid()) return Descriptor();
    const auto facts = factsOf(fd.get());
    if (!facts || !onOurMount(*facts)) return Descriptor();
    return fd;
  }

  // A folder is opened from its parent's descriptor, kept while the queue hands out that
  // parent's folders one after another; a parent is opened from the root once for them all.
  Descriptor openFolder(std::uint32_t folder) {
    const auto parent = folders_[folder].parent;
    if (parent == kNone) return openBelow(rootFd_, start_.empty() ? "." : start_.c_str());
    if (parent != heldFolder_) {
      // A parent that no longer opens is not tried again for each of its folders.
      const auto path = pathOf(parent);
      held_ = openBelow(rootFd_, path.empty() ? "." : path.c_str());
      heldFolder_ = parent;
    }
    if (!held_.valid()) return Descriptor();
    return openBelow(held_.get(), nameOf(folder));
  }

  void queueFolder(std::uint32_t parent, std::uint32_t coverNode, const char* name,
                   std::deque<Turn>& queue) {
    // Folders are numbered in 32 bits: four billion lie far beyond any bound; past them none
    // is entered.
    if (folders_.size() >= kNone) return;
    const auto index = static_cast<std::uint32_t>(folders_.size());
    folders_.push_back({parent, coverNode, names_.size()});
    names_.append(name);
    names_.push_back('\0');
    queue.push_back({index, 0});
  }

  // Reads one slice of a folder's listing; the folder goes to the back of the queue when it
  // has more.
  std::optional<std::string> takeTurn(const Turn& turn, const std::string* skip,
                                      std::deque<Turn>& queue) {
    const Descriptor fd = openFolder(turn.folder);
    if (!fd.valid()) return std::nullopt;
    if (turn.resumeAt != 0 && lseek(fd.get(), turn.resumeAt, SEEK_SET) < 0) return std::nullopt;
    const std::uint32_t cover = folders_[turn.folder].coverNode;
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
        const std::uint32_t childCover = mountPoints_.child(cover, name);
        if (mountPoints_.isMountPoint(childCover)) continue;
        if (entry->d_ino == inode_) {
          const auto candidate = factsAt(fd.get(), name, Follow::none);
          if (candidate && candidate->inode == inode_ && onOurMount(*candidate) &&
              accept_(fd.get(), name)) {
            std::string path = pathOf(turn.folder);
            appendPiece(path, name);
            return path;
          }
        }
        if ((!skip || *skip != name) && isFolderToEnter(fd.get(), *entry)) {
          queueFolder(turn.folder, childCover, name, queue);
        }
        if (++read == budget_.entriesPerTurn()) {
          queue.push_back({turn.folder, entry->d_off});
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
  MountPointTree mountPoints_;
  std::vector<char> listing_;
  bool hasOpenat2_ = true;
  // The subtree being searched: its start, the folders met (the start is folder 0) and their
  // names, each ended by a zero byte.
  std::string start_;
  std::vector<FolderRecord> folders_;
  std::string names_;
  std::uint32_t heldFolder_ = kNone;
  Descriptor held_;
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
