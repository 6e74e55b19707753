#include "platform/bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bundle-test-XXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ / "Apps/TRAE.app/Contents");
    std::ofstream(root_ / "Apps/TRAE.app/Contents/Info.plist")
        << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>cn.trae.app</string></dict></plist>)";
    fs::create_directories(root_ / "Apps/Empty.app/Contents");
    std::ofstream(root_ / "Apps/Empty.app/Contents/Info.plist")
        << R"(<plist version="1.0"><dict><key>CFBundleName</key><string>x</string></dict></plist>)";
    fs::create_directory_symlink(root_ / "Apps/TRAE.app", root_ / "Link.app");
    // A binary property list whose identifier is a UTF-16 text "cn.trae\0.app中".
    fs::create_directories(root_ / "Apps/Nul.app/Contents");
    const unsigned char nul[] = {
        0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd1, 0x01, 0x02, 0x5f, 0x10, 0x12,
        0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x49, 0x64, 0x65, 0x6e, 0x74, 0x69,
        0x66, 0x69, 0x65, 0x72, 0x6d, 0x00, 0x63, 0x00, 0x6e, 0x00, 0x2e, 0x00, 0x74, 0x00,
        0x72, 0x00, 0x61, 0x00, 0x65, 0x00, 0x00, 0x00, 0x2e, 0x00, 0x61, 0x00, 0x70, 0x00,
        0x70, 0x4e, 0x2d, 0x08, 0x0b, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3b};
    std::ofstream(root_ / "Apps/Nul.app/Contents/Info.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(nul), sizeof nul);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(BundleTest, ReadsTheIdentifierThroughLinksAndDotComponents) {
  EXPECT_EQ(bundleIdentifier(root_ / "Apps/TRAE.app"), "cn.trae.app");
  EXPECT_EQ(bundleIdentifier(root_ / "Link.app"), "cn.trae.app");
  EXPECT_EQ(bundleIdentifier((root_ / "Apps/./x/../TRAE.app").string()), std::nullopt)
      << "x does not exist, so the kernel cannot walk through it";
  EXPECT_EQ(bundleIdentifier((root_ / "Apps/./Empty.app/../TRAE.app").string()), "cn.trae.app");
  EXPECT_EQ(bundleIdentifier(root_ / "Apps/Empty.app"), std::nullopt);
  EXPECT_EQ(bundleIdentifier(root_ / "Apps/Missing.app"), std::nullopt);
  EXPECT_EQ(bundleIdentifier(root_ / "Apps/Nul.app"), std::nullopt) << "a NUL in the identifier";
  EXPECT_EQ(bundleIdentifier(""), std::nullopt);
  EXPECT_EQ(bundleIdentifier((root_ / "Apps/TRAE.app/Contents/Info.plist").string() +
                             std::string(1, '\0')),
            std::nullopt);
}

constexpr const char* kIdentified =
    "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>cn.trae.app</string>";

// An Info.plist naming cn.trae.app whose other key holds `depth` arrays, one inside the other.
std::string nestedXml(int depth) {
  std::string out = std::string(kIdentified) + "<key>Deep</key>";
  for (int i = 0; i < depth; ++i) out += "<array>";
  for (int i = 0; i < depth; ++i) out += "</array>";
  return out + "</dict></plist>";
}

// The same as a binary property list, each array referring to the next through `fanOut`
// references (all to the one next array); the last array refers to `last` (none: empty).
std::string nestedBinary(int depth, int fanOut = 1, std::optional<uint32_t> last = {}) {
  std::vector<std::string> objects;
  auto ref = [](uint32_t n) {
    return std::string{char(n >> 24), char(n >> 16 & 255), char(n >> 8 & 255), char(n & 255)};
  };
  objects.push_back("\xD2" + ref(1) + ref(2) + ref(3) + ref(4));  // {key 1: 3, key 2: 4}
  objects.push_back(
      "\x5F\x10\x12"
      "CFBundleIdentifier");
  objects.push_back(
      "\x54"
      "Deep");
  objects.push_back(
      "\x5B"
      "cn.trae.app");
  for (int i = 0; i < depth; ++i) {
    const bool end = i + 1 == depth;
    std::string array(1, static_cast<char>(0xA0 + (end ? (last ? 1 : 0) : fanOut)));
    if (end && last) array += ref(*last);
    for (int k = 0; !end && k < fanOut; ++k) array += ref(static_cast<uint32_t>(5 + i));
    objects.push_back(array);
  }
  std::string out = "bplist00";
  std::string table;
  for (const auto& o : objects) {
    table += ref(static_cast<uint32_t>(out.size()));
    out += o;
  }
  const uint64_t tableAt = out.size();
  out += table;
  std::string trailer(6, '\0');
  trailer += '\x04';  // offset size
  trailer += '\x04';  // reference size
  for (uint64_t n : {uint64_t(objects.size()), uint64_t(0), tableAt})
    for (int b = 7; b >= 0; --b) trailer += static_cast<char>(n >> (8 * b) & 255);
  return out + trailer;
}

TEST(InfoPlist, NestingWithinTheBoundIsReadAndBeyondItIsRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> identifier;
  } cases[] = {
      {"XML, 20 levels", nestedXml(20), "cn.trae.app"},
      {"binary, 20 levels", nestedBinary(20), "cn.trae.app"},
      {"XML, comments and CDATA do not nest",
       std::string(kIdentified) + "<!-- <array><array> --><key>n</key><string><![CDATA[<a><b>]]>" +
           "</string><key>e</key><array/></dict></plist>",
       "cn.trae.app"},
      {"XML, 175,000 levels", nestedXml(175'000), std::nullopt},
      {"binary, 175,000 levels", nestedBinary(175'000), std::nullopt},
      {"binary, an array inside itself", nestedBinary(3, 1, 5), std::nullopt},
      {"binary, 40 levels of two references to one array", nestedBinary(40, 2), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bundleIdentifierInInfoPlist(c.bytes), c.identifier) << c.what;
}

// What stands in a bundle's place of Info.plist: only a regular file of a bounded size is read,
// and nothing in its place makes the reader wait.
TEST_F(BundleTest, OnlyABoundedRegularFileIsRead) {
  const fs::path contents = root_ / "Odd.app/Contents";
  const fs::path plist = contents / "Info.plist";
  const std::string identified = std::string(kIdentified) + "</dict></plist>";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::optional<std::string> identifier;
  } cases[] = {
      {"a regular file", [&] { std::ofstream(plist) << identified; }, "cn.trae.app"},
      {"a link to a regular file",
       [&] {
         std::ofstream(root_ / "real.plist") << identified;
         fs::create_symlink(root_ / "real.plist", plist);
       },
       "cn.trae.app"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", plist); }, std::nullopt},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(plist.c_str(), 0600), 0); }, std::nullopt},
      {"a folder", [&] { fs::create_directory(plist); }, std::nullopt},
      {"a file past the bound",
       [&] {
         std::ofstream(plist) << identified;
         fs::resize_file(plist, kLargestInfoPlist + 1);
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_ / "Odd.app");
    fs::create_directories(contents);
    c.make();
    EXPECT_EQ(bundleIdentifier(root_ / "Odd.app"), c.identifier) << c.what;
  }
}

TEST_F(BundleTest, StandardizeIsTextualWhileCanonicalFollowsLinks) {
  EXPECT_EQ(standardizePath("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(standardizePath("/../a//b"), "/a/b");
  EXPECT_EQ(standardizePath((root_ / "Link.app/.").string()), (root_ / "Link.app").string());
  auto real = canonicalPath((root_ / "Apps/TRAE.app").string());
  ASSERT_TRUE(real);
  EXPECT_EQ(canonicalPath((root_ / "Link.app").string()), real);
  EXPECT_EQ(canonicalPath((root_ / "Apps/Empty.app/../TRAE.app/").string()), real);
  EXPECT_EQ(canonicalPath((root_ / "nothing").string()), std::nullopt);
  EXPECT_EQ(canonicalPath(""), std::nullopt);
  EXPECT_EQ(canonicalPath((root_ / "Apps/TRAE.app").string() + std::string(1, '\0') + "x"),
            std::nullopt);
}

TEST(PathText, TrailingSlashesAndTheLastComponentByTextAlone) {
  struct Case {
    const char* path;
    const char* trimmed;
    const char* last;
  } cases[] = {
      {"/Users/a/corvane-site", "/Users/a/corvane-site", "corvane-site"},
      {"/Users/a/corvane-site///", "/Users/a/corvane-site", "corvane-site"},
      {"/Users/a//千问 项目", "/Users/a//千问 项目", "千问 项目"},
      {"/corvane/", "/corvane", "corvane"},
      {"///", "/", "/"},
      {"/", "/", "/"},
      {"relative/dir/", "relative/dir", "dir"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withoutTrailingSlashes(c.path), c.trimmed) << c.path;
    EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
  }
}

TEST(FileUrl, RoundTripsEscapedPaths) {
  std::string path = "/Users/a/项目 one/%x";
  std::string url = fileUrl(path, true);
  EXPECT_EQ(url.rfind("file:///Users/a/", 0), 0u);
  EXPECT_EQ(url.back(), '/');
  EXPECT_EQ(pathOfFileUrl(url), path);
  EXPECT_EQ(pathOfFileUrl("file:///"), "/");
  EXPECT_EQ(pathOfFileUrl("https://example.com/a"), std::nullopt);
  EXPECT_EQ(pathOfFileUrl("file:///a%2"), std::nullopt);
}

TEST(PercentDecoded, StrayPercentsRefusedOrKept) {
  struct Case {
    const char* text;
    std::optional<std::string> refused;  // under Refuse
    std::string kept;                    // under Keep
  } cases[] = {
      {"a%2Fb%2e", "a/b.", "a/b."},
      {"%E5%8D%83%e9%97%ae", "千问", "千问"},
      {"100%", std::nullopt, "100%"},
      {"%4", std::nullopt, "%4"},
      {"%zz%41", std::nullopt, "%zzA"},
      {"%%41", std::nullopt, "%A"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percentDecoded(c.text, StrayPercent::Refuse), c.refused) << c.text;
    EXPECT_EQ(percentDecoded(c.text, StrayPercent::Keep), c.kept) << c.text;
  }
}

}  // namespace
}  // namespace platform
