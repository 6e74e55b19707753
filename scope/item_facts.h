#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace scope {

struct BirthTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool operator==(const BirthTime&) const = default;
};

// What the kernel tells about one item: which volume and mount it is on and which file it is.
struct ItemFacts {
  std::uint64_t device = 0;  // st_dev as the C library encodes it
  unsigned major = 0;
  unsigned minor = 0;
  std::uint64_t inode = 0;
  std::uint32_t fileType = 0;  // the S_IFMT bits of the mode
  std::optional<std::uint64_t> mountId;
  std::optional<BirthTime> birth;
};

// The kernel's persistent handle of an item (name_to_handle_at). Handles are unique within one
// file system; on most file systems they include the inode's generation, so a reused inode
// number gets a different handle.
struct FileHandle {
  std::int32_t type = 0;
  std::string bytes;
  bool operator==(const FileHandle&) const = default;
};

enum class Follow { symlinks, none };

// Facts of `path` relative to `dirFd` (AT_FDCWD for the working directory). Never triggers an
// automount.
std::optional<ItemFacts> factsAt(int dirFd, const char* path, Follow follow);

// Facts of an open descriptor.
std::optional<ItemFacts> factsOf(int fd);

std::optional<FileHandle> handleAt(int dirFd, const char* path, Follow follow);

// The handle of an open descriptor (an O_PATH one will do).
std::optional<FileHandle> handleOf(int fd);

// The path the kernel knows for an open descriptor, from /proc/self/fd.
std::optional<std::string> pathOfDescriptor(int fd);

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace scope
