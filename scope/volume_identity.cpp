/*
 * Turns a mount table entry into a name that can be compared with one made at another time. The
 * file system's UUID is tried first, and a failure at any step of that leads to a key built from
 * the entry's own fields. The kind is compared along with the bytes, so a UUID never equals a key.
 */
#include "scope/volume_identity.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "scope/item_facts.h"

namespace scope {
namespace {

// From linux/fs.h of kernels 6.5 and later; older headers lack them.
struct FsUuid {
  std::uint8_t len;
  std::uint8_t uuid[16];
};
constexpr unsigned long kGetFsUuid = _IOR(0x15, 0, FsUuid);

std::optional<std::string> uuidOfMount(const MountEntry& mount) {
  // autofs mount points would mount something when opened.
  if (mount.fsType == "autofs") return std::nullopt;
  Descriptor fd(open(mount.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  const auto facts = factsOf(fd.get());
  // Another mount may cover this mount point, and the descriptor would then be on that volume; its
  // device numbers give it away.
  if (!facts || facts->major != mount.major || facts->minor != mount.minor) return std::nullopt;
  FsUuid uuid{};
  if (ioctl(fd.get(), kGetFsUuid, &uuid) != 0 || uuid.len == 0 || uuid.len > sizeof uuid.uuid) {
    return std::nullopt;
  }
  const auto* begin = uuid.uuid;
  const auto* end = uuid.uuid + uuid.len;
  if (std::all_of(begin, end, [](std::uint8_t b) { return b == 0; })) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(begin), uuid.len);
}

}  // namespace

VolumeIdentity mountKeyOf(const MountEntry& mount) {
  std::string key = mount.fsType;
  key += '\0';
  key += mount.source;
  // For example, ext4 on /dev/sda1 gives two parts, while a tmpfs with source "tmpfs" on /tmp adds
  // "/tmp" as a third, since many mounts can share that source.
  if (mount.source.rfind("/", 0) != 0) {
    key += '\0';
    key += mount.mountPoint;
  }
  return {VolumeIdentity::Kind::mountKey, key};
}

VolumeIdentity deviceKeyOf(const MountEntry& mount) {
  return {VolumeIdentity::Kind::deviceKey,
          mount.fsType + '\0' + std::to_string(mount.major) + ':' + std::to_string(mount.minor)};
}

VolumeIdentity volumeIdentityOf(const MountEntry& mount) {
  if (auto uuid = uuidOfMount(mount)) return {VolumeIdentity::Kind::uuid, *uuid};
  return mount.listed ? mountKeyOf(mount) : deviceKeyOf(mount);
}

}  // namespace scope
