// The desktop's element objects behind the small handles tools pass around. A handle is (pid,
// id): id 0 is the application element of pid (pid 0: the system-wide element), every other
// element gets the next id the first time it is seen. Rules:
// - Same element, same handle: an element equal (Traits::equal, after Traits::hash) to one held
//   gets that one's id, so handles compare as the elements do. An element equal to the
//   application element of its pid is id 0.
// - The table takes one reference of its own (Traits::retain) for each element it holds and
//   gives it back (Traits::release) when the element is forgotten or the table goes; what the
//   caller holds stays the caller's.
// - A forgotten handle (its element is gone for good) finds nothing from then on, and its id is
//   never given out again. The elements of a process that ended are forgotten all at once
//   (forgetEnded), so a long-lived host does not hold the elements of every client it outlived.
// - Shares (hold): a process that keeps handles only while it works (an addon in a long-lived
//   host) takes a share for that time; when the last share goes every element is let go, so
//   the table does not grow with each element the host's work ever saw while the client runs.
//   A handle made before then finds nothing from then on (its id is never given out again); an
//   application element is made again when asked for, and the processes' time-outs stay. With
//   no share ever taken the table keeps its elements until they are forgotten as above.
// - A messaging time-out set for a process holds for every element of it: the desktop keeps a
//   time-out per element object, so the table gives each element of the process it takes, and
//   an application element it makes again, the process's time-out (Traits::setTimeout).
// Thread-safe: the addon's worker threads share one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform::mac {

// Traits: static size_t hash(Ref); static bool equal(Ref, Ref); static void retain(Ref);
// static void release(Ref); static void setTimeout(Ref, float seconds). A null Ref (Ref{}) is no
// element.
template <class Ref, class Traits>
class ElementTable {
 public:
  // `makeApplication(pid)` makes the application element of a pid (the system-wide element for
  // pid 0), handing its reference to the table; null when it cannot be made.
  explicit ElementTable(std::function<Ref(Pid)> makeApplication)
      : makeApplication_(std::move(makeApplication)) {}
  ~ElementTable() { forgetAll(); }
  ElementTable(const ElementTable&) = delete;
  ElementTable& operator=(const ElementTable&) = delete;

  // The handle id of `ref`, an element of process `pid`.
  uint64_t intern(Ref ref, Pid pid) {
    std::lock_guard lock(mutex_);
    holdApplication(pid);
    auto& bucket = buckets_[Traits::hash(ref)];
    for (const Key& key : bucket) {
      const Entry& held = entries_.at(key);
      if (key.first == pid && Traits::equal(held.ref, ref)) return key.second;
    }
    Traits::retain(ref);
    applyTimeout(pid, ref);
    Key key{pid, nextId_++};
    entries_.emplace(key, Entry{ref, Traits::hash(ref)});
    bucket.push_back(key);
    return key.second;
  }

  // The element of a handle with a reference for the caller (who releases it, so another
  // thread forgetting the handle meanwhile does not pull it away), null when unknown or
  // forgotten.
  Ref acquire(Pid pid, uint64_t id) {
    std::lock_guard lock(mutex_);
    if (id == 0) holdApplication(pid);
    auto it = entries_.find(Key{pid, id});
    if (it == entries_.end()) return Ref{};
    Traits::retain(it->second.ref);
    return it->second.ref;
  }

  // Lets the element of a handle go: the desktop said it is gone. An application element
  // forgotten is made again when next asked for (a restarted client has another pid anyway).
  void forget(Pid pid, uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(Key{pid, id});
    if (it != entries_.end()) erase(it);
  }

  // The messaging time-out of process `pid` from now on: given to every element of it held but
  // its application element (whose time-out the caller sets, to learn the desktop's answer), and
  // to each element of it taken later.
  void setTimeout(Pid pid, float seconds) {
    std::lock_guard lock(mutex_);
    timeouts_[pid] = seconds;
    for (auto it = entries_.lower_bound(Key{pid, 1});
         it != entries_.end() && it->first.first == pid; ++it)
      Traits::setTimeout(it->second.ref, seconds);
  }

  // Forgets every element of each process `running` says has ended (never the system-wide
  // element's pid 0), with its time-out; each process is asked about once, in pid order.
  void forgetEnded(const std::function<bool(Pid)>& running) {
    std::lock_guard lock(mutex_);
    std::set<Pid> known;
    for (const auto& [key, entry] : entries_) known.insert(key.first);
    for (const auto& [pid, seconds] : timeouts_) known.insert(pid);
    for (Pid pid : known) {
      if (pid == 0 || running(pid)) continue;
      auto it = entries_.lower_bound(Key{pid, 0});
      while (it != entries_.end() && it->first.first == pid) it = erase(it);
      timeouts_.erase(pid);
    }
  }

  // A share in the elements: while one lives, nothing is let go but what forget and
  // forgetEnded let go; when the last share goes, every element is. A share must not outlive
  // the table.
  std::shared_ptr<const void> hold() {
    {
      std::lock_guard lock(mutex_);
      ++holders_;
    }
    // Should the share's record not be made, the end runs at once and undoes the count.
    return std::shared_ptr<const void>(this, [](ElementTable* table) { table->leave(); });
  }

  size_t size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  using Key = std::pair<Pid, uint64_t>;
  struct Entry {
    Ref ref;
    size_t hash;
  };

  // The end of a share: the last one lets go of every element. Under the lock, so that a
  // share taken meanwhile waits and then sees only elements taken after it.
  void leave() {
    std::lock_guard lock(mutex_);
    if (--holders_ == 0) forgetAll();
  }

  // With mutex_ held (or in the destructor).
  void forgetAll() {
    for (auto& [key, entry] : entries_) Traits::release(entry.ref);
    entries_.clear();
    buckets_.clear();
  }

  // With mutex_ held.
  void holdApplication(Pid pid) {
    Key key{pid, 0};
    if (entries_.count(key)) return;
    Ref app = makeApplication_(pid);
    if (!app) return;
    applyTimeout(pid, app);
    size_t hash = Traits::hash(app);
    entries_.emplace(key, Entry{app, hash});
    buckets_[hash].push_back(key);
  }

  // With mutex_ held.
  void applyTimeout(Pid pid, Ref ref) {
    if (auto it = timeouts_.find(pid); it != timeouts_.end()) Traits::setTimeout(ref, it->second);
  }

  // With mutex_ held; answers the entry after it.
  typename std::map<Key, Entry>::iterator erase(typename std::map<Key, Entry>::iterator it) {
    auto& bucket = buckets_[it->second.hash];
    std::erase(bucket, it->first);
    if (bucket.empty()) buckets_.erase(it->second.hash);
    Traits::release(it->second.ref);
    return entries_.erase(it);
  }

  std::function<Ref(Pid)> makeApplication_;
  std::mutex mutex_;
  std::map<Key, Entry> entries_;
  std::unordered_map<size_t, std::vector<Key>> buckets_;
  std::map<Pid, float> timeouts_;
  uint64_t nextId_ = 1;
  int holders_ = 0;  // shares alive
};

}  // namespace platform::mac
