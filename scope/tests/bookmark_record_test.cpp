#include "scope/bookmark_record.h"

#include <gtest/gtest.h>

namespace scope {
namespace {

BookmarkRecord requiredOnly() {
  BookmarkRecord r;
  r.path = "/home/user/project";
  r.volume = {VolumeIdentity::Kind::mountKey, std::string("ext4\0/dev/vda", 13)};
  r.fsType = "ext4";
  r.mountId = 28;
  r.device = 0xfe00;
  r.inode = 10952935;
  r.fileType = 0040000;
  return r;
}

BookmarkRecord complete() {
  auto r = requiredOnly();
  r.volume = {VolumeIdentity::Kind::uuid, std::string("\xbe\x0c\xe0\xf4\x2a\x19\x44\xd2"
                                                      "\xa5\x35\x4e\x4b\xda\xaf\xad\x05",
                                                      16)};
  r.birth = BirthTime{1797607180, 123456789};
  r.handle = FileHandle{1, std::string("\xe7\x20\xa7\x00\x50\xf8\xb6\xdc", 8)};
  return r;
}

TEST(BookmarkRecord, RoundTrips) {
  auto deviceKeyed = requiredOnly();
  deviceKeyed.volume = {VolumeIdentity::Kind::deviceKey, std::string("tmpfs\0"
                                                                     "0:45",
                                                                     10)};
  for (const auto& record : {requiredOnly(), complete(), deviceKeyed}) {
    const auto bytes = encodeRecord(record);
    EXPECT_EQ(bytes.substr(0, 5), std::string("CSKB\x01"));
    EXPECT_EQ(decodeRecord(bytes), record);
  }
}

TEST(BookmarkRecord, RefusesEveryTruncation) {
  const auto bytes = encodeRecord(requiredOnly());
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(decodeRecord(bytes.substr(0, size))) << "cut at " << size;
  }
}

// Builds record bytes field by field, to make ones our encoder never writes.
std::string field(int tag, const std::string& value) {
  std::string out(1, static_cast<char>(tag));
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value.size() >> (8 * i) & 0xFF);
  return out + value;
}

TEST(BookmarkRecord, RefusesBytesThatAreNotOneOfOurs) {
  const auto good = encodeRecord(complete());
  const std::string magic = "CSKB\x01";
  const std::string path = field(1, "/a");
  const std::string volume = field(2, "\x02key");
  const std::string type = field(3, "ext4");
  const std::string file = field(4, std::string(20, '\0'));
  const std::string mount = field(5, std::string(8, '\0'));
  ASSERT_TRUE(decodeRecord(magic + path + volume + type + file + mount));  // the baseline
  ASSERT_TRUE(decodeRecord(magic + mount + file + type + volume + path));  // any order
  ASSERT_TRUE(decodeRecord(magic + path + field(2, "\x01" + std::string(8, 'u')) + type + file +
                           mount));  // a UUID shorter than 16 bytes

  const std::pair<const char*, std::string> refused[] = {
      {"empty", ""},
      {"other magic", "CSKA" + good.substr(4)},
      {"other version", "CSKB\x02" + good.substr(5)},
      {"trailing byte", good + '\0'},
      {"volume missing", magic + path + type + file + mount},
      {"field twice", magic + path + volume + type + file + mount + type},
      {"unknown tag", magic + path + volume + type + file + mount + field(8, "x")},
      {"tag zero", magic + path + volume + type + file + mount + field(0, "")},
      {"uuid of 17 bytes",
       magic + path + field(2, "\x01" + std::string(17, 'u')) + type + file + mount},
      {"empty uuid", magic + path + field(2, "\x01") + type + file + mount},
      {"unknown volume kind", magic + path + field(2, "\x04key") + type + file + mount},
      {"relative path", magic + field(1, "a") + volume + type + file + mount},
      {"path with a zero byte",
       magic + field(1, std::string("/a\0b", 4)) + volume + type + file + mount},
      {"short file field", magic + path + volume + type + field(4, std::string(19, '\0')) + mount},
      {"long mount field", magic + path + volume + type + file + field(5, std::string(9, '\0'))},
      {"empty handle",
       magic + path + volume + type + file + mount + field(7, std::string(4, '\0'))},
      {"birth nanoseconds out of range", magic + path + volume + type + file + mount +
                                             field(6, std::string(8, '\0') + "\xff\xff\xff\xff")},
  };
  for (const auto& [what, bytes] : refused) EXPECT_FALSE(decodeRecord(bytes)) << what;
}

}  // namespace
}  // namespace scope
