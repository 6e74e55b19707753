#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace scope {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// How far a search of a volume may go before it gives up.
struct SearchBound {
  // Directory entries read, over all the search: more than five seconds of reading, so the time
  // bound is what usually ends a search.
  std::uint64_t maxEntries = 10'000'000;
  std::chrono::milliseconds maxTime{5000};
  // A folder's turn: this many entries, then it waits behind the folders queued meanwhile.
  std::uint64_t entriesPerTurn = 8192;
};

// The part of a bound that is left; shared by every search one run makes.
class SearchBudget {
 public:
  SearchBudget(const SearchBound& bound, Clock clock);
  // Counts one entry; false once the bound is reached.
  bool spend();
  bool exhausted() const { return exhausted_; }
  std::uint64_t entriesPerTurn() const { return entriesPerTurn_; }

 private:
  bool overTime();
  std::uint64_t entriesLeft_;
  std::uint64_t entriesPerTurn_;
  Clock clock_;
  std::chrono::steady_clock::time_point deadline_;
  bool exhausted_ = false;
};

// Where to search: one mount, starting from a folder inside it (a path relative to the mount
// point, "" for the mount's root), then that folder's parents up to the mount's root, each time
// leaving out the subtree already searched.
struct SearchArea {
  std::string mountPoint;
  std::uint64_t mountId = 0;
  std::uint64_t device = 0;
  std::string start;
  // Where other mounts sit on this one, relative to its mount point. The search never looks at
  // them: their file system may never answer (a stale network mount, a hung FUSE daemon). None
  // when the mount table could not be read: then every folder is checked, by a stat that does
  // not wait on its file system, before it is entered.
  std::optional<std::vector<std::string>> mountPointsInside;
};

// Decides whether an entry whose inode number matched is the item sought (dirFd holds the entry).
using Accept = std::function<bool(int dirFd, const char* name)>;

// Breadth-first search for an entry of `inode` on the area's mount, by the inode numbers and
// types the folder listings give: only a candidate, and an entry whose type the listing leaves
// out, is statted. A folder is read a slice at a time, taking turns with the folders queued
// meanwhile, so one huge folder does not spend the bound before its siblings are looked at.
// Never follows a symbolic link, never enters another mount (bind mounts of the same file system
// included) and never triggers an automount. Answers the path relative to the mount point (""
// for the root).
std::optional<std::string> searchMount(const SearchArea& area, std::uint64_t inode,
                                       const Accept& accept, SearchBudget& budget);

std::string joinPath(const std::string& base, const std::string& relative);

}  // namespace scope
