/*
 * Asks the kernel for an item's facts, handle or path, and closes descriptors. Lookups by path and
 * by open descriptor share one conversion and one handle routine, so both fill their results
 * alike; a failed call gives nullopt.
 */
#include "scope/item_facts.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace scope {
namespace {

ItemFacts factsFromStatx(const struct statx& sx) {
  ItemFacts facts;
  facts.major = sx.stx_dev_major;
  facts.minor = sx.stx_dev_minor;
  facts.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  facts.inode = sx.stx_ino;
  facts.fileType = sx.stx_mode & S_IFMT;
  // The mask tells which fields the kernel really filled. An unset bit leaves the optional empty,
  // so a caller can tell "unknown" from a real zero.
  if (sx.stx_mask & STATX_MNT_ID) facts.mountId = sx.stx_mnt_id;
  if (sx.stx_mask & STATX_BTIME) {
    facts.birth = BirthTime{sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
  }
  return facts;
}

constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_BTIME | STATX_MNT_ID;

}  // namespace

std::optional<ItemFacts> factsAt(int dirFd, const char* path, Follow follow) {
  struct statx sx {};
  // Cached facts will do (type, inode and birth do not change), and a network or FUSE file
  // system that stopped answering is not waited for.
  int flags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
  if (follow == Follow::none) flags |= AT_SYMLINK_NOFOLLOW;
  if (statx(dirFd, path, flags, kWanted, &sx) != 0) return std::nullopt;
  return factsFromStatx(sx);
}

std::optional<ItemFacts> factsOf(int fd) {
  struct statx sx {};
  // The empty path with AT_EMPTY_PATH queries the descriptor itself, so a rename meanwhile cannot
  // switch items.
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kWanted, &sx) != 0) return std::nullopt;
  return factsFromStatx(sx);
}

namespace {

std::optional<FileHandle> handleWithFlags(int dirFd, const char* path, int flags) {
  std::vector<unsigned char> storage(sizeof(file_handle) + MAX_HANDLE_SZ);
  auto* handle = reinterpret_cast<file_handle*>(storage.data());
  // Capacity on the way in, actual length on the way out; the copy below relies on the latter.
  handle->handle_bytes = MAX_HANDLE_SZ;
  int mountId = 0;
  if (name_to_handle_at(dirFd, path, handle, &mountId, flags) != 0) return std::nullopt;
  FileHandle out;
  out.type = handle->handle_type;
  out.bytes.assign(reinterpret_cast<const char*>(handle->f_handle), handle->handle_bytes);
  return out;
}

}  // namespace

std::optional<FileHandle> handleAt(int dirFd, const char* path, Follow follow) {
  // name_to_handle_at does not follow a final link by default, the reverse of statx, so here
  // following needs the flag.
  return handleWithFlags(dirFd, path, follow == Follow::symlinks ? AT_SYMLINK_FOLLOW : 0);
}

std::optional<FileHandle> handleOf(int fd) {
  return handleWithFlags(fd, "", AT_EMPTY_PATH);
}

std::optional<std::string> pathOfDescriptor(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
  // readlink adds no terminator and cuts long targets silently, so a full buffer counts as
  // truncated. Targets without a leading slash, such as "pipe:[123]", are not paths.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size() || buffer[0] != '/') {
    return std::nullopt;
  }
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    // Leaves one owner; otherwise both destructors would close the same number, perhaps reused by
    // then.
    other.fd_ = -1;
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace scope
