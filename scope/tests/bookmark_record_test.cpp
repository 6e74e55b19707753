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
    EXPECT_EQ(bytes.substr(0, 5), std::string("CSKB\x02"));
    EXPECT_EQ(decodeRecord(bytes), record);
  }
}

// A cut at a field's end too: the complete record cut after its mount field would otherwise
// read as one without the birth time and handle that tell a reused inode number apart.
TEST(BookmarkRecord, RefusesEveryTruncation) {
  for (const auto& record : {requiredOnly(), complete()}) {
    const auto bytes = encodeRecord(record);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      EXPECT_FALSE(decodeRecord(bytes.substr(0, size))) << "cut at " << size;
    }
  }
}

// Builds record bytes field by field, to make ones our encoder never writes.
std::string field(int tag, const std::string& value) {
  std::string out(1, static_cast<char>(tag));
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value.size() >> (8 * i) & 0xFF);
  return out + value;
}

// A record of the present version around `fields`, its header declaring their length.
std::string framed(const std::string& fields) {
  std::string out = "CSKB\x02";
  for (int i = 0; i < 4; ++i) out += static_cast<char>(fields.size() >> (8 * i) & 0xFF);
  return out + fields;
}

TEST(BookmarkRecord, RefusesBytesThatAreNotOneOfOurs) {
  const auto good = encodeRecord(complete());
  const std::string path = field(1, "/a");
  const std::string volume = field(2, "\x02key");
  const std::string type = field(3, "ext4");
  const std::string file = field(4, std::string(20, '\0'));
  const std::string mount = field(5, std::string(8, '\0'));
  const std::string fields = path + volume + type + file + mount;
  ASSERT_TRUE(decodeRecord(framed(fields)));                               // the baseline
  ASSERT_TRUE(decodeRecord(framed(mount + file + type + volume + path)));  // any order
  ASSERT_TRUE(decodeRecord(framed(path + field(2, "\x01" + std::string(8, 'u')) + type + file +
                                  mount)));  // a UUID shorter than 16 bytes

  const std::pair<const char*, std::string> refused[] = {
      {"empty", ""},
      {"other magic", "CSKA" + good.substr(4)},
      {"other version", "CSKB\x03" + good.substr(5)},
      {"version 1, which declares no length", "CSKB\x01" + fields},
      {"trailing byte", good + '\0'},
      {"declared length one short", framed(fields.substr(1)).substr(0, 9) + fields},
      {"declared length one long", framed(fields + '\0').substr(0, 9) + fields},
      {"declared length cut short", std::string("CSKB\x02\0\0", 7)},
      {"volume missing", framed(path + type + file + mount)},
      {"field twice", framed(fields + type)},
      {"unknown tag", framed(fields + field(8, "x"))},
      {"tag zero", framed(fields + field(0, ""))},
      {"uuid of 17 bytes",
       framed(path + field(2, "\x01" + std::string(17, 'u')) + type + file + mount)},
      {"empty uuid", framed(path + field(2, "\x01") + type + file + mount)},
      {"unknown volume kind", framed(path + field(2, "\x04key") + type + file + mount)},
      {"relative path", framed(field(1, "a") + volume + type + file + mount)},
      {"path with a zero byte",
       framed(field(1, std::string("/a\0b", 4)) + volume + type + file + mount)},
      {"short file field", framed(path + volume + type + field(4, std::string(19, '\0')) + mount)},
      {"long mount field", framed(path + volume + type + file + field(5, std::string(9, '\0')))},
      {"empty handle", framed(fields + field(7, std::string(4, '\0')))},
      {"birth nanoseconds out of range",
       framed(fields + field(6, std::string(8, '\0') + "\xff\xff\xff\xff"))},
  };
  for (const auto& [what, bytes] : refused) EXPECT_FALSE(decodeRecord(bytes)) << what;
}

}  // namespace
}  // namespace scope
