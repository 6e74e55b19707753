/*
 * Parses one sample of mountinfo text and checks the entries kept, the order of a device's mounts
 * and the keys that name their volumes.
 */
#include "scope/mounts.h"

#include <gtest/gtest.h>

#include "scope/volume_identity.h"

namespace scope {
namespace {

// Six of the nine lines are well formed and become entries 0 to 5; the garbage line, the one with
// x as major number and the one without the dash are dropped. 040 and 011 are octal escapes for a
// space and a tab.
constexpr std::string_view kSample =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw,discard\n"
    "31 24 0:28 / /dev/shm rw,relatime - tmpfs tmpfs rw,size=24680696k\n"
    "40 28 254:0 /home/a\\040b /srv/with\\040space\\011tab rw master:3 shared:9 - ext4 /dev/vda "
    "rw\n"
    "41 28 254:0 / /mnt/whole rw - ext4 /dev/vda rw\n"
    "garbage line\n"
    "42 28 x:0 / /bad rw - ext4 /dev/vdb rw\n"
    "43 28 254:1 / /no-dash rw ext4 /dev/vdb rw\n"
    "44 28 254:1 / /last rw - ext4 /dev/vdb rw";

TEST(MountInfo, ParsesEntriesAndSkipsMalformedLines) {
  const auto mounts = parseMountInfo(kSample);
  ASSERT_EQ(mounts.size(), 6u);
  const auto& spaced = mounts[3];
  EXPECT_EQ(spaced.id, 40u);
  EXPECT_EQ(spaced.parentId, 28u);
  EXPECT_EQ(spaced.major, 254u);
  EXPECT_EQ(spaced.minor, 0u);
  EXPECT_EQ(spaced.root, "/home/a b");
  EXPECT_EQ(spaced.mountPoint, "/srv/with space\ttab");
  EXPECT_EQ(spaced.fsType, "ext4");  // found after the optional fields
  EXPECT_EQ(spaced.source, "/dev/vda");
  EXPECT_EQ(mounts[5].mountPoint, "/last");  // a last line without a newline
}

TEST(MountInfo, OrdersTheMountsOfADeviceWholeFileSystemFirst) {
  const auto mounts = parseMountInfo(kSample);
  std::vector<std::string> points;
  for (const auto& m : mountsOfDevice(mounts, 254, 0)) points.push_back(m.mountPoint);
  // Entry 40 stands before 41 in the sample but comes last here, because its root is a subfolder
  // and not /.
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/mnt/whole", "/srv/with space\ttab"}));
  EXPECT_TRUE(mountsOfDevice(mounts, 254, 9).empty());
}

TEST(VolumeIdentity, MountKeyNamesTheMountPointOnlyForSourcesThatAreNoDevice) {
  const auto mounts = parseMountInfo(kSample);
  // The parts are joined by zero bytes, so the length is given explicitly: 4 + 1 + 8 is 13, and
  // below 5 + 1 + 5 + 1 + 8 is 20. Without it the string would end after ext4.
  EXPECT_EQ(mountKeyOf(mounts[1]).bytes, std::string("ext4\0/dev/vda", 13));
  EXPECT_EQ(mountKeyOf(mounts[1]), mountKeyOf(mounts[4]));  // the same volume mounted twice
  EXPECT_EQ(mountKeyOf(mounts[2]).bytes, std::string("tmpfs\0tmpfs\0/dev/shm", 20));
}

}  // namespace
}  // namespace scope
