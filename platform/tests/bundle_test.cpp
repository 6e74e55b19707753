#include "platform/bundle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
