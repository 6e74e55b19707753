#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scope/mounts.h"

namespace scope {

// A name for a volume that survives reboots, unlike st_dev: the file system's UUID where the
// kernel reports one, else a key made of the file system type, the mount source and, for
// sources that are not a device path (tmpfs, overlay and the like), the mount point; for a mount
// the table does not show (inside a chroot), the file system type and device number, which is
// all that is known there.
struct VolumeIdentity {
  enum class Kind : std::uint8_t { uuid = 1, mountKey = 2, deviceKey = 3 };
  Kind kind = Kind::mountKey;
  std::string bytes;
  bool operator==(const VolumeIdentity&) const = default;
};

VolumeIdentity mountKeyOf(const MountEntry& mount);
VolumeIdentity deviceKeyOf(const MountEntry& mount);

// Reads the UUID through FS_IOC_GETFSUUID on the mount point (no privilege needed); an all-zero
// UUID counts as none.
VolumeIdentity volumeIdentityOf(const MountEntry& mount);

}  // namespace scope
