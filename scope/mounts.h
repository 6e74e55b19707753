#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scope {

// One line of /proc/self/mountinfo.
struct MountEntry {
  std::uint64_t id = 0;
  std::uint64_t parentId = 0;
  unsigned major = 0;
  unsigned minor = 0;
  std::string root;        // the folder of the file system that is mounted
  std::string mountPoint;  // where it is mounted, as this process sees it
  std::string fsType;
  std::string source;
  // False for the mount holding this process's root when the table does not show it: its type
  // comes from statfs and its source is unknown.
  bool listed = true;
};

// Parses the text of a mountinfo file; malformed lines are left out.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The current process's mount table (empty when it cannot be read).
std::vector<MountEntry> readMountTable();

// The table with the mount that holds this process's root added when it is not listed: after a
// chroot into a folder that is not a mount's root, the table leaves out that mount (its mount
// point lies outside the root), and without /proc the table is empty.
std::vector<MountEntry> withRootMount(std::vector<MountEntry> mounts);

const MountEntry* findMountById(const std::vector<MountEntry>& mounts, std::uint64_t id);

// The mounts of one device, those that show the whole file system first, then by shorter
// mount point, so the widest view of the volume is searched first.
std::vector<MountEntry> mountsOfDevice(const std::vector<MountEntry>& mounts, unsigned major,
                                       unsigned minor);

}  // namespace scope
