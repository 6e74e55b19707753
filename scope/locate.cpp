#include "scope/locate.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "scope/item_facts.h"
#include "scope/mounts.h"
#include "scope/volume_identity.h"

namespace scope {
namespace {

// The path of `absolute` relative to a mount point, if it lies inside it.
std::optional<std::string> insideMount(const std::string& absolute, const std::string& mountPoint) {
  if (mountPoint == "/") return absolute.substr(1);
  if (absolute == mountPoint) return std::string();
  if (absolute.size() > mountPoint.size() &&
      absolute.compare(0, mountPoint.size(), mountPoint) == 0 &&
      absolute[mountPoint.size()] == '/') {
    return absolute.substr(mountPoint.size() + 1);
  }
  return std::nullopt;
}

// The mount table of this run, with the volume identities worked out so far.
class MountView {
 public:
  MountView() {
    auto table = readMountTable();
    tableRead_ = !table.empty();
    mounts_ = withRootMount(std::move(table));
  }

  const std::vector<MountEntry>& mounts() const { return mounts_; }

  // Where other mounts sit on `mount`, relative to its mount point; none without a table.
  std::optional<std::vector<std::string>> mountPointsOn(const MountEntry& mount) const {
    if (!tableRead_) return std::nullopt;
    std::vector<std::string> inside;
    for (const auto& m : mounts_) {
      if (m.parentId != mount.id || m.id == mount.id) continue;
      auto relative = insideMount(m.mountPoint, mount.mountPoint);
      if (relative && !relative->empty()) inside.push_back(std::move(*relative));
    }
    return inside;
  }

  const MountEntry* mountOf(const ItemFacts& facts) const {
    if (facts.mountId) {
      if (const auto* m = findMountById(mounts_, *facts.mountId)) return m;
    }
    for (const auto& m : mounts_) {
      if (m.major == facts.major && m.minor == facts.minor) return &m;
    }
    return nullptr;
  }

  const VolumeIdentity& identityOf(const MountEntry& mount) {
    auto it = identities_.find(mount.id);
    if (it == identities_.end()) it = identities_.emplace(mount.id, volumeIdentityOf(mount)).first;
    return it->second;
  }

  bool isMounted(const BookmarkRecord& record) {
    return std::any_of(mounts_.begin(), mounts_.end(), [&](const MountEntry& m) {
      return m.fsType == record.fsType && identityOf(m) == record.volume;
    });
  }

  bool onVolume(const ItemFacts& facts, const BookmarkRecord& record) {
    const auto* mount = mountOf(facts);
    return mount && mount->fsType == record.fsType && identityOf(*mount) == record.volume;
  }

 private:
  std::vector<MountEntry> mounts_;
  bool tableRead_ = false;
  std::map<std::uint64_t, VolumeIdentity> identities_;
};

// Whether the item at dirFd/path is the recorded one: same volume, same file and, where the
// kernel gives handles, the same handle (so a reused inode number does not pass).
bool isRecordedItem(MountView& view, const BookmarkRecord& record, int dirFd, const char* path,
                    Follow follow) {
  const auto facts = factsAt(dirFd, path, follow);
  if (!facts || facts->inode != record.inode || facts->fileType != record.fileType) return false;
  if (record.birth && facts->birth && *record.birth != *facts->birth) return false;
  if (record.handle && handleAt(dirFd, path, follow) != record.handle) return false;
  return view.onVolume(*facts, record);
}

enum class HandleAnswer { found, gone, unavailable };

struct HandleResult {
  HandleAnswer answer = HandleAnswer::unavailable;
  std::string path;
};

// Opens the item by handle through `mount` and asks the kernel for its path. A path that does
// not lead back to the same item (a file whose folder is not in the cache) counts as unavailable.
HandleResult openByHandle(const MountEntry& mount, const FileHandle& handle,
                          const std::function<bool(const std::string&)>& verify) {
  Descriptor mountFd(open(mount.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!mountFd.valid()) return {};
  std::vector<unsigned char> storage(sizeof(file_handle) + handle.bytes.size());
  auto* fh = reinterpret_cast<file_handle*>(storage.data());
  fh->handle_bytes = static_cast<unsigned>(handle.bytes.size());
  fh->handle_type = handle.type;
  std::memcpy(fh->f_handle, handle.bytes.data(), handle.bytes.size());
  Descriptor item(open_by_handle_at(mountFd.get(), fh, O_PATH | O_CLOEXEC));
  if (!item.valid()) return {errno == ESTALE ? HandleAnswer::gone : HandleAnswer::unavailable, {}};
  const auto path = pathOfDescriptor(item.get());
  if (!path || !verify(*path)) return {};
  return {HandleAnswer::found, *path};
}

std::string parentPath(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

struct StartFolder {
  std::uint64_t mountId;
  std::string relative;
};

// The nearest folder above the recorded path that still exists on the recorded volume.
std::optional<StartFolder> nearestExistingParent(MountView& view, const BookmarkRecord& record) {
  std::string folder = record.path;
  while (folder != "/") {
    folder = parentPath(folder);
    const auto facts = factsAt(AT_FDCWD, folder.c_str(), Follow::symlinks);
    if (!facts || facts->fileType != S_IFDIR) continue;
    if (!view.onVolume(*facts, record)) return std::nullopt;
    const auto* mount = view.mountOf(*facts);
    char real[PATH_MAX];
    if (!mount || !realpath(folder.c_str(), real)) return std::nullopt;
    if (auto relative = insideMount(real, mount->mountPoint))
      return StartFolder{mount->id, *relative};
    return std::nullopt;
  }
  return std::nullopt;
}

// The mounts that show the recorded volume, the one holding the old path's parent first.
std::vector<const MountEntry*> mountsOfVolume(MountView& view, const BookmarkRecord& record,
                                              const std::optional<StartFolder>& start) {
  std::vector<const MountEntry*> found;
  for (const auto& m : view.mounts()) {
    if (m.fsType != record.fsType || view.identityOf(m) != record.volume) continue;
    found.push_back(&m);
  }
  const auto rank = [&](const MountEntry* m) {
    if (start && m->id == start->mountId) return 0;
    if (m->id == record.mountId) return 1;
    return m->root == "/" ? 2 : 3;
  };
  std::stable_sort(found.begin(), found.end(), [&](const MountEntry* a, const MountEntry* b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a->mountPoint.size() < b->mountPoint.size();
  });
  return found;
}

bool isExtFamily(const std::string& fsType) {
  return fsType == "ext4" || fsType == "ext3" || fsType == "ext2";
}

// ext2/3/4's handle type 1: 32-bit inode number and generation; generation 0 matches any.
FileHandle inodeOnlyHandle(std::uint32_t inode) {
  const std::uint32_t words[2] = {inode, 0};
  return {1, std::string(reinterpret_cast<const char*>(words), sizeof words)};
}

}  // namespace

std::string absoluteFromOperand(std::string_view operand, std::string_view workingDirectory) {
  std::string joined;
  if (operand.empty() || operand.front() != '/') {
    joined = workingDirectory;
    joined += '/';
  }
  joined += operand;
  std::string out;
  std::size_t start = 0;
  while (start < joined.size()) {
    auto end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const auto piece = std::string_view(joined).substr(start, end - start);
    if (!piece.empty() && piece != ".") {
      out += '/';
      out += piece;
    }
    start = end + 1;
  }
  return out.empty() ? "/" : out;
}

std::optional<BookmarkRecord> makeBookmark(std::string_view operand) {
  const std::string given(operand);
  std::string workingDirectory;
  if (given.empty() || given.front() != '/') {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return std::nullopt;
    workingDirectory = buffer;
  }
  // Facts and handle from one descriptor, so both describe the same item even when the path is
  // replaced meanwhile.
  const Descriptor item(open(given.c_str(), O_PATH | O_CLOEXEC));
  if (!item.valid()) return std::nullopt;
  const auto facts = factsOf(item.get());
  if (!facts) return std::nullopt;
  MountView view;
  const auto* mount = view.mountOf(*facts);
  if (!mount) return std::nullopt;

  BookmarkRecord record;
  record.path = absoluteFromOperand(given, workingDirectory);
  if (record.path.size() >= PATH_MAX) return std::nullopt;
  record.volume = view.identityOf(*mount);
  record.fsType = mount->fsType;
  record.mountId = mount->id;
  record.device = facts->device;
  record.inode = facts->inode;
  record.fileType = facts->fileType;
  record.birth = facts->birth;
  record.handle = handleOf(item.get());
  return record;
}

std::optional<Located> resolveBookmark(const BookmarkRecord& record, const LookupOptions& options) {
  MountView view;
  // Walking a path of a volume that is not mounted could mount it (an automount on the way):
  // such a bookmark fails without a look at its path.
  if (!view.isMounted(record)) return std::nullopt;
  const auto verify = [&](const std::string& path) {
    return isRecordedItem(view, record, AT_FDCWD, path.c_str(), Follow::none);
  };
  // The recorded text may pass through "..", linked folders or a link left where the item was;
  // the answer is the path of the item itself, so a host renaming it renames the item.
  char real[PATH_MAX];
  if (realpath(record.path.c_str(), real) && verify(real)) {
    return Located{real, Route::recordedPath};
  }

  const auto start = nearestExistingParent(view, record);
  const auto mounts = mountsOfVolume(view, record, start);
  if (mounts.empty()) return std::nullopt;

  if (options.mayOpenByHandle && record.handle) {
    const auto result = openByHandle(*mounts.front(), *record.handle, verify);
    if (result.answer == HandleAnswer::found) return Located{result.path, Route::fileHandle};
    if (result.answer == HandleAnswer::gone) return std::nullopt;
  }

  SearchBudget budget(options.bound, options.clock);
  for (const auto* mount : mounts) {
    SearchArea area{mount->mountPoint, mount->id, makedev(mount->major, mount->minor), "",
                    view.mountPointsOn(*mount)};
    if (start && start->mountId == mount->id) area.start = start->relative;
    const Accept accept = [&](int dirFd, const char* name) {
      return isRecordedItem(view, record, dirFd, name, Follow::none);
    };
    if (auto relative = searchMount(area, record.inode, accept, budget)) {
      const auto path = joinPath(mount->mountPoint, *relative);
      if (verify(path)) return Located{path, Route::search};
    }
    if (budget.exhausted()) break;
  }
  return std::nullopt;
}

std::optional<Located> locateIdentity(const FileIdentity& identity, const LookupOptions& options) {
  const MountView view;
  const unsigned major = gnu_dev_major(identity.volume);
  const unsigned minor = gnu_dev_minor(identity.volume);
  auto mounts = mountsOfDevice(view.mounts(), major, minor);
  std::erase_if(mounts, [](const MountEntry& m) { return m.fsType == "autofs"; });
  if (mounts.empty() || identity.file == 0) return std::nullopt;
  const auto verify = [&](const std::string& path) {
    const auto facts = factsAt(AT_FDCWD, path.c_str(), Follow::none);
    return facts && facts->device == identity.volume && facts->inode == identity.file;
  };

  const auto& first = mounts.front();
  if (options.mayOpenByHandle && isExtFamily(first.fsType) &&
      identity.file <= std::numeric_limits<std::uint32_t>::max()) {
    const auto handle = inodeOnlyHandle(static_cast<std::uint32_t>(identity.file));
    const auto result = openByHandle(first, handle, verify);
    if (result.answer == HandleAnswer::found) return Located{result.path, Route::fileHandle};
    if (result.answer == HandleAnswer::gone) return std::nullopt;
  }

  SearchBudget budget(options.bound, options.clock);
  const Accept any = [](int, const char*) { return true; };
  for (const auto& mount : mounts) {
    const SearchArea area{mount.mountPoint, mount.id, identity.volume, "",
                          view.mountPointsOn(mount)};
    if (auto relative = searchMount(area, identity.file, any, budget)) {
      const auto path = joinPath(mount.mountPoint, *relative);
      if (verify(path)) return Located{path, Route::search};
    }
    if (budget.exhausted()) break;
  }
  return std::nullopt;
}

}  // namespace scope
