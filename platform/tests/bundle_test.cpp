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

}  // namespace
}  // namespace platform
