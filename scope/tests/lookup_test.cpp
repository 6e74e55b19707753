// Lookups on the real file system, in temporary folders on each kind of volume this machine
// offers (/tmp and /dev/shm), with and without opening by handle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "scope/base64.h"
#include "scope/bookmark_record.h"
#include "scope/item_facts.h"
#include "scope/locate.h"
#include "scope/tests/temp_tree.h"

namespace scope {
namespace {

struct Where {
  const char* base;
  bool byHandle;
};

void PrintTo(const Where& where, std::ostream* os) {
  *os << where.base << (where.byHandle ? " by handle" : " search only");
}

std::string nameOf(const ::testing::TestParamInfo<Where>& info) {
  std::string name = info.param.base + 1;
  for (auto& c : name) {
    if (c == '/') c = '_';
  }
  return name + (info.param.byHandle ? "_byHandle" : "_searchOnly");
}

class Lookup : public ::testing::TestWithParam<Where> {
 protected:
  void SetUp() override {
    tree_ = std::make_unique<testing::TempTree>(GetParam().base);
    if (!tree_->valid()) GTEST_SKIP() << GetParam().base << " is not a writable folder here";
    options_.mayOpenByHandle = GetParam().byHandle;
    // Generous: the volume may be the whole system disk; the bound itself is tested apart.
    options_.bound = {50'000'000, std::chrono::hours(1)};
    handleOpens_ = GetParam().byHandle && testing::mayOpenByHandle(tree_->root());
    fsType_ = testing::fsTypeOf(tree_->root());
    RecordProperty("fs_type", fsType_);
  }

  const testing::TempTree& tree() const { return *tree_; }

  BookmarkRecord bookmark(const std::string& relative) const {
    auto record = makeBookmark(tree().path(relative));
    if (!record) ADD_FAILURE() << "no bookmark for " << relative;
    // What resolve gets is the text, so go through it.
    const auto text = encodeBase64(encodeRecord(record.value_or(BookmarkRecord{})));
    return decodeRecord(decodeBase64(text).value_or("")).value_or(BookmarkRecord{});
  }

  std::optional<Located> resolve(const BookmarkRecord& record) const {
    return resolveBookmark(record, options_);
  }

  std::optional<Located> identity(const std::string& relative) const {
    const auto numbers = testing::fileNumbersOf(tree().path(relative));
    return locateIdentity({numbers.volume, numbers.file}, options_);
  }

  // How an item that left its recorded path is found.
  Route movedRoute() const { return handleOpens_ ? Route::fileHandle : Route::search; }

  Route identityRoute() const {
    const bool ext = fsType_ == "ext4" || fsType_ == "ext3" || fsType_ == "ext2";
    return handleOpens_ && ext ? Route::fileHandle : Route::search;
  }

  LookupOptions options_;

 private:
  std::unique_ptr<testing::TempTree> tree_;
  bool handleOpens_ = false;
  std::string fsType_;
};

TEST_P(Lookup, ResolvesToTheRecordedPathWhileItNamesTheItem) {
  tree().makeFolder("work/project");
  tree().makeFile("work/notes.txt");
  for (const char* item : {"work/project", "work/notes.txt"}) {
    const auto found = resolve(bookmark(item));
    ASSERT_TRUE(found) << item;
    EXPECT_EQ(found->path, tree().path(item));
    EXPECT_EQ(found->route, Route::recordedPath);
  }
}

TEST_P(Lookup, FollowsTheItemAfterItWasRenamedOrMoved) {
  struct MoveCase {
    const char* what;
    const char* item;
    const char* from;
    const char* to;
    const char* now;
  };
  const MoveCase cases[] = {
      {"folder renamed", "work/project", "work/project", "work/renamed", "work/renamed"},
      {"folder moved to another folder", "work/project", "work/project", "archive/2024/project",
       "archive/2024/project"},
      {"its parent renamed", "work/project", "work", "job", "job/project"},
      {"moved up to the top", "work/deep/er/project", "work/deep/er/project", "project", "project"},
      {"file renamed", "work/notes.txt", "work/notes.txt", "work/old-notes.txt",
       "work/old-notes.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree().remove("work");
    tree().remove("job");
    tree().remove("archive");
    tree().remove("project");
    tree().makeFolder("work/project/src");
    tree().makeFolder("work/deep/er/project");
    tree().makeFile("work/notes.txt", "notes");
    tree().makeFolder("archive/2023");
    const auto record = bookmark(c.item);
    tree().move(c.from, c.to);
    const auto found = resolve(record);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, tree().path(c.now));
    EXPECT_EQ(found->route, movedRoute());
  }
}

TEST_P(Lookup, ABookmarkMadeThroughASymbolicLinkNamesTheFolderItLeadsTo) {
  tree().makeFolder("work/project");
  ASSERT_EQ(symlink("work/project", tree().path("link").c_str()), 0);
  const auto record = bookmark("link");
  const auto atLink = resolve(record);
  ASSERT_TRUE(atLink);
  EXPECT_EQ(atLink->path, tree().path("work/project"));
  tree().move("work/project", "work/renamed");  // the link now leads nowhere
  const auto moved = resolve(record);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->path, tree().path("work/renamed"));
}

TEST_P(Lookup, AnswersTheItemsRealPathWhileTheRecordedTextStillLeadsToIt) {
  // A host renames what it is given: the answer must name the item, never a link to it.
  struct PathCase {
    const char* what;
    const char* recorded;  // the operand of create, relative to the tree
    const char* move;      // the item moved here, a link to it left at its old path ("": stays)
    const char* real;
  };
  const PathCase cases[] = {
      {"a path through ..", "work/a/b/../../project", "", "work/project"},
      {"a path through a linked folder", "linked/project", "", "work/project"},
      {"a folder moved, a link left in its place", "work/project", "archive/project",
       "archive/project"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree().remove("work");
    tree().remove("archive");
    tree().remove("linked");
    tree().makeFolder("work/a/b");
    tree().makeFolder("work/project");
    tree().makeFolder("archive");
    ASSERT_EQ(symlink("work", tree().path("linked").c_str()), 0);
    const auto record = bookmark(c.recorded);
    if (*c.move) {
      tree().move("work/project", c.move);
      ASSERT_EQ(symlink(tree().path(c.move).c_str(), tree().path("work/project").c_str()), 0);
    }
    const auto found = resolve(record);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, tree().path(c.real));
  }
}

TEST_P(Lookup, AnswersNothingOnceTheItemIsDeleted) {
  // A folder made later at the same path is another folder: the bookmark does not lead to it.
  for (const bool remade : {false, true}) {
    SCOPED_TRACE(remade ? "deleted, another folder made there" : "deleted");
    tree().makeFolder("work/project/src");
    const auto record = bookmark("work/project");
    tree().remove("work/project");
    if (remade) tree().makeFolder("work/project");
    EXPECT_FALSE(resolve(record));
    tree().remove("work");
  }
}

TEST_P(Lookup, FollowsTheMovedItemRatherThanANewOneAtItsOldPath) {
  tree().makeFolder("work/project");
  const auto record = bookmark("work/project");
  tree().move("work/project", "work/project-old");
  tree().makeFolder("work/project");
  const auto found = resolve(record);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, tree().path("work/project-old"));
}

TEST_P(Lookup, DoesNotTakeAReusedInodeNumberForTheItem) {
  tree().makeFile("work/item", "first");
  const auto record = bookmark("work/item");
  tree().remove("work/item");
  // File systems that free and reuse inode numbers at once give the new file the old number.
  bool reused = false;
  for (int attempt = 0; attempt < 20 && !reused; ++attempt) {
    tree().makeFile("work/item", "second");
    reused = testing::fileNumbersOf(tree().path("work/item")).file == record.inode;
    if (!reused) tree().makeFile("work/filler" + std::to_string(attempt));
    if (!reused) tree().remove("work/item");
  }
  if (!reused) GTEST_SKIP() << "this file system did not reuse the inode number";
  // Each of the birth time and the handle alone tells the new file apart; but birth times are
  // kept in clock ticks (ext4: a few milliseconds), and a file made again within the same tick
  // has the old one, so then only the handle does.
  const auto now = factsAt(AT_FDCWD, tree().path("work/item").c_str(), Follow::none);
  ASSERT_TRUE(now);
  auto withoutBirth = record;
  withoutBirth.birth.reset();
  auto withoutHandle = record;
  withoutHandle.handle.reset();
  for (const auto& r : {record, withoutBirth, withoutHandle}) {
    if (!r.handle && now->birth == record.birth) continue;
    EXPECT_FALSE(resolve(r)) << (r.birth ? "" : "no birth time ") << (r.handle ? "" : "no handle");
  }
}

TEST_P(Lookup, RefusesAnItemThatDiffersFromTheRecordInAnyRespect) {
  tree().makeFolder("work/project");
  const auto record = bookmark("work/project");
  ASSERT_TRUE(resolve(record));
  struct Change {
    const char* what;
    void (*apply)(BookmarkRecord&);
  };
  const Change changes[] = {
      {"another volume", [](BookmarkRecord& r) { r.volume.bytes += 'x'; }},
      {"another file system type", [](BookmarkRecord& r) { r.fsType = "xfs"; }},
      {"another file type", [](BookmarkRecord& r) { r.fileType = S_IFREG; }},
      {"another inode number", [](BookmarkRecord& r) { r.inode += 1; }},
      {"another birth time",
       [](BookmarkRecord& r) {
         if (r.birth) r.birth->nanoseconds ^= 1;
       }},
      {"another handle",
       [](BookmarkRecord& r) {
         if (r.handle) r.handle->bytes.back() ^= 1;
       }},
  };
  // The item stays at the recorded path; whatever else the search meets is not it either, so a
  // short bound keeps the search from reading the whole volume.
  options_.bound.maxEntries = 10'000;
  for (const auto& change : changes) {
    auto changed = record;
    change.apply(changed);
    if (changed == record) continue;  // the volume gives no birth times or handles
    EXPECT_FALSE(resolve(changed)) << change.what;
  }
}

TEST_P(Lookup, FindsAnItemByItsFileIdentityBeforeAndAfterAMove) {
  tree().makeFolder("work/project/src");
  tree().makeFile("work/project/readme", "hello");
  for (const char* item : {"work/project", "work/project/readme"}) {
    SCOPED_TRACE(item);
    const auto before = identity(item);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->path, tree().path(item));
    EXPECT_EQ(before->route, identityRoute());
  }
  tree().move("work/project", "moved/here/project");
  const auto after = identity("moved/here/project");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->path, tree().path("moved/here/project"));
  EXPECT_EQ(after->route, identityRoute());

  // The root of the volume's mount is found as the mount point.
  const auto mountPoint = testing::mountPointOf(tree().root());
  const auto numbers = testing::fileNumbersOf(mountPoint);
  const auto root = locateIdentity({numbers.volume, numbers.file}, options_);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->path, mountPoint);
}

TEST_P(Lookup, IdentityOfAFileNumberNoItemHasAnswersNothing) {
  // A deleted file's number could be handed to someone else's new file at any moment on a shared
  // volume, so take one beyond any inode this volume has.
  const auto volume = testing::fileNumbersOf(tree().root()).volume;
  // Keep the search short: on the system disk it would otherwise read every folder.
  options_.bound.maxEntries = 200'000;
  EXPECT_FALSE(locateIdentity({volume, 4'294'967'295u}, options_));
}

// The bound and the order are those of the search, so these run without opening by handle.
using Search = Lookup;

TEST_P(Search, GivesUpWhenTheSearchBoundIsReached) {
  // Enough entries in front of the item that the clock is read before it is reached, whichever
  // order the search takes.
  for (int i = 0; i < 1200; ++i) tree().makeFile("filler" + std::to_string(i));
  tree().makeFolder("a/b/c/d/project");
  const auto record = bookmark("a/b/c/d/project");
  tree().move("a/b/c/d/project", "z/moved");
  const auto moved = testing::fileNumbersOf(tree().path("z/moved"));

  struct BoundCase {
    const char* what;
    std::uint64_t entries;
    bool clockJumps;
  };
  const BoundCase cases[] = {
      {"entries", 3, false},
      {"time", 50'000'000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto options = options_;
    options.bound = {c.entries, std::chrono::seconds(5)};
    auto start = std::chrono::steady_clock::now();
    bool first = true;
    if (c.clockJumps) {
      // The first reading starts the budget; every later one is an hour on.
      options.clock = [=]() mutable {
        const auto now = first ? start : start + std::chrono::hours(1);
        first = false;
        return now;
      };
    }
    EXPECT_FALSE(locateIdentity({moved.volume, moved.file}, options));
    EXPECT_FALSE(resolveBookmark(record, options));
  }
  // The same searches succeed without the tight bound.
  EXPECT_TRUE(identity("z/moved"));
  EXPECT_TRUE(resolve(record));
}

TEST_P(Search, SearchesTheOldPathsParentsFirst) {
  // The item stays beside its old place; the bound allows reading little more than that folder,
  // which a search from the volume's root would never reach in time.
  tree().makeFolder("work/project");
  const auto record = bookmark("work/project");
  tree().move("work/project", "work/renamed");
  options_.bound.maxEntries = 4;
  const auto found = resolve(record);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, tree().path("work/renamed"));
}

TEST_P(Search, AHugeFolderDoesNotSpendTheBoundBeforeItsSiblingsAreLookedAt) {
  tree().makeFolder("work/project");
  const auto record = bookmark("work/project");
  for (int i = 0; i < 300; ++i) tree().makeFile("huge/file" + std::to_string(i));
  // One level below a small sibling, so the huge folder is queued before it whatever the order
  // of the listing.
  tree().move("work/project", "small/inner/project");
  options_.bound.maxEntries = 200;
  options_.bound.entriesPerTurn = 64;
  const auto found = resolve(record);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, tree().path("small/inner/project"));
}

INSTANTIATE_TEST_SUITE_P(Volumes, Lookup,
                         ::testing::Values(Where{"/tmp", true}, Where{"/tmp", false},
                                           Where{"/dev/shm", true}, Where{"/dev/shm", false}),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(Volumes, Search,
                         ::testing::Values(Where{"/tmp", false}, Where{"/dev/shm", false}), nameOf);

}  // namespace
}  // namespace scope
