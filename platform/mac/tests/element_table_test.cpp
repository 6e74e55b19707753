#include "platform/mac/element_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace platform::mac {
namespace {

// Stands in for the desktop's element objects: two objects are the same element when they
// carry the same number, as two AXUIElementRefs of one element are CFEqual. Hashes collide on
// purpose (number % 4), so equality is what tells elements apart.
struct FakeElement {
  int pid;
  int number;
  int references = 1;  // the creator's
  float timeout = -1;  // none set
};
using Ref = FakeElement*;
struct FakeTraits {
  static size_t hash(Ref r) { return static_cast<size_t>(r->number % 4); }
  static bool equal(Ref a, Ref b) { return a->pid == b->pid && a->number == b->number; }
  static void retain(Ref r) { ++r->references; }
  static void release(Ref r) { --r->references; }
  static void setTimeout(Ref r, float seconds) { r->timeout = seconds; }
};
using Table = ElementTable<Ref, FakeTraits>;

struct Fixture {
  std::vector<std::unique_ptr<FakeElement>> made;
  int applicationsMade = 0;
  Ref make(int pid, int number) {
    made.push_back(std::make_unique<FakeElement>(FakeElement{pid, number}));
    return made.back().get();
  }
  // Application elements are number 0 of their pid; the table takes the creator's reference.
  Table table() {
    return Table([this](Pid pid) {
      ++applicationsMade;
      return make(pid, 0);
    });
  }
};

TEST(ElementTable, TheSameElementGetsTheSameHandleAndOneReference) {
  Fixture f;
  {
    Table t = f.table();
    Ref first = f.make(501, 7), again = f.make(501, 7), collides = f.make(501, 11);
    uint64_t id = t.intern(first, 501);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(t.intern(again, 501), id);
    EXPECT_NE(t.intern(collides, 501), id);  // same hash, another element
    EXPECT_EQ(first->references, 2);         // the caller's and the table's
    EXPECT_EQ(again->references, 1);         // an equal one held already: not taken again
    Ref found = t.acquire(501, id);
    EXPECT_EQ(found, first);
    EXPECT_EQ(first->references, 3);  // and the finder's, until it lets go
    FakeTraits::release(found);
    // The same number in another process is another element.
    EXPECT_NE(t.intern(f.make(502, 7), 502), id);
  }
  for (auto& e : f.made) EXPECT_EQ(e->references, e->number == 0 ? 0 : 1) << e->number;
}

TEST(ElementTable, AnElementEqualToTheApplicationIsHandleZero) {
  Fixture f;
  Table t = f.table();
  // A window's AXParent read before the tool asked for the application element.
  EXPECT_EQ(t.intern(f.make(501, 0), 501), 0u);
  Ref app = t.acquire(501, 0);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->number, 0);
  FakeTraits::release(app);
  FakeTraits::release(t.acquire(501, 0));
  t.intern(f.make(501, 3), 501);
  EXPECT_EQ(f.applicationsMade, 1);  // made once, when first needed
}

TEST(ElementTable, AForgottenHandleFindsNothingAndItsIdIsNotReused) {
  Fixture f;
  Table t = f.table();
  Ref gone = f.make(501, 5);
  uint64_t id = t.intern(gone, 501);
  size_t held = t.size();
  t.forget(501, id);
  EXPECT_EQ(gone->references, 1);  // the table's reference given back
  EXPECT_EQ(t.acquire(501, id), nullptr);
  EXPECT_EQ(t.size(), held - 1);
  uint64_t next = t.intern(f.make(501, 5), 501);
  EXPECT_NE(next, id);
  EXPECT_EQ(t.acquire(501, 99), nullptr);  // never given out
  t.forget(501, 99);                       // nothing to forget: no effect
  EXPECT_EQ(t.size(), held);
}

TEST(ElementTable, AnApplicationThatCannotBeMadeHoldsNothing) {
  Table t([](Pid) -> Ref { return nullptr; });
  EXPECT_EQ(t.acquire(501, 0), nullptr);
  FakeElement e{501, 4};
  EXPECT_EQ(t.intern(&e, 501), 1u);
  EXPECT_EQ(t.size(), 1u);
  t.forget(501, 1);
  EXPECT_EQ(e.references, 1);
}

// The desktop keeps a time-out per element object: the one set for a process reaches every
// element of it the table holds or takes later, and the application element made again after it
// was forgotten, but no element of another process.
TEST(ElementTable, AProcessTimeoutReachesEveryElementOfIt) {
  Fixture f;
  Table t = f.table();
  Ref before = f.make(501, 3), other = f.make(502, 3);
  t.intern(before, 501);
  t.intern(other, 502);
  Ref app = t.acquire(501, 0);
  t.setTimeout(501, 0.5f);
  EXPECT_EQ(before->timeout, 0.5f);
  EXPECT_EQ(app->timeout, -1.0f);  // the caller sets it, to learn the desktop's answer
  EXPECT_EQ(other->timeout, -1.0f);
  Ref after = f.make(501, 4);
  t.intern(after, 501);
  EXPECT_EQ(after->timeout, 0.5f);
  Ref hit = f.make(501, 9);  // a hit test's answer, say
  Ref again = f.make(501, 9);
  t.intern(hit, 501);
  hit->timeout = 2;
  t.intern(again, 501);  // held already: not set again
  EXPECT_EQ(hit->timeout, 2.0f);
  EXPECT_EQ(again->timeout, -1.0f);
  FakeTraits::release(app);
  t.forget(501, 0);  // the application element went invalid
  Ref remade = t.acquire(501, 0);
  ASSERT_NE(remade, nullptr);
  EXPECT_NE(remade, app);
  EXPECT_EQ(remade->timeout, 0.5f);
  FakeTraits::release(remade);
}

TEST(ElementTable, TheElementsOfAnEndedProcessAreForgottenTogether) {
  Fixture f;
  Table t = f.table();
  Ref window = f.make(501, 1), row = f.make(501, 2), kept = f.make(502, 1);
  uint64_t windowId = t.intern(window, 501), rowId = t.intern(row, 501);
  uint64_t keptId = t.intern(kept, 502);
  t.setTimeout(501, 1.2f);
  Ref wide = t.acquire(0, 0);  // the system-wide element's pid is never swept
  FakeTraits::release(wide);
  int made = f.applicationsMade;
  std::vector<Pid> asked;
  t.forgetEnded([&](Pid pid) {
    asked.push_back(pid);
    return pid != 501;
  });
  EXPECT_EQ(asked, (std::vector<Pid>{501, 502}));
  EXPECT_EQ(window->references, 1);  // the table's references given back
  EXPECT_EQ(row->references, 1);
  EXPECT_EQ(t.acquire(501, windowId), nullptr);
  EXPECT_EQ(t.acquire(501, rowId), nullptr);
  Ref stillThere = t.acquire(502, keptId);
  EXPECT_EQ(stillThere, kept);
  FakeTraits::release(stillThere);
  Ref wideFound = t.acquire(0, 0);
  EXPECT_EQ(wideFound, wide);
  FakeTraits::release(wideFound);
  EXPECT_EQ(f.applicationsMade, made);
  // A new process with the same number starts afresh: new ids, no time-out of the ended one.
  Ref newcomer = f.make(501, 1);
  uint64_t newId = t.intern(newcomer, 501);
  EXPECT_GT(newId, keptId);
  EXPECT_EQ(newcomer->timeout, -1.0f);
  Ref newApp = t.acquire(501, 0);
  EXPECT_EQ(newApp->timeout, -1.0f);
  FakeTraits::release(newApp);
}

// A host that keeps the table for its whole life lets go of everything when its last share goes:
// every reference back, old handles finding nothing and never naming a newer element, equal
// elements sharing a handle again afterwards, and the processes' time-outs kept.
TEST(ElementTable, TheLastShareLetsGoOfEveryElement) {
  Fixture f;
  Table t = f.table();
  auto first = t.hold(), second = t.hold();
  Ref window = f.make(501, 1), row = f.make(501, 2);
  uint64_t windowId = t.intern(window, 501), rowId = t.intern(row, 501);
  Ref app = t.acquire(501, 0), wide = t.acquire(0, 0);
  FakeTraits::release(app);
  FakeTraits::release(wide);
  t.setTimeout(501, 0.5f);
  first.reset();  // another share still holds them
  EXPECT_EQ(window->references, 2);
  EXPECT_EQ(t.intern(f.make(501, 1), 501), windowId);
  second.reset();
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(window->references, 1);
  EXPECT_EQ(row->references, 1);
  EXPECT_EQ(app->references, 0);
  EXPECT_EQ(wide->references, 0);
  EXPECT_EQ(t.acquire(501, windowId), nullptr);
  EXPECT_EQ(t.acquire(501, rowId), nullptr);

  auto next = t.hold();
  Ref seenAgain = f.make(501, 1);
  uint64_t againId = t.intern(seenAgain, 501);
  EXPECT_GT(againId, rowId);                          // a new handle, never an old one's id
  EXPECT_EQ(t.intern(f.make(501, 1), 501), againId);  // equal elements, one handle
  EXPECT_EQ(t.acquire(501, windowId), nullptr);       // the old handle names nothing
  EXPECT_EQ(seenAgain->timeout, 0.5f);
  Ref remade = t.acquire(501, 0);
  ASSERT_NE(remade, nullptr);
  EXPECT_NE(remade, app);
  EXPECT_EQ(remade->timeout, 0.5f);
  FakeTraits::release(remade);
  next.reset();
  for (auto& e : f.made) EXPECT_EQ(e->references, e->number == 0 ? 0 : 1) << e->number;
}

// A process that ended is forgotten with its time-out even when the table holds no element of
// it (all were let go before it ended): a new process given its number starts without one.
TEST(ElementTable, AnEndedProcessLeavesNoTimeoutBehind) {
  Fixture f;
  Table t = f.table();
  t.setTimeout(601, 0.7f);  // none of its elements taken yet
  {
    auto share = t.hold();
    t.intern(f.make(501, 1), 501);
    t.setTimeout(501, 0.5f);
  }
  std::vector<Pid> asked;
  t.forgetEnded([&](Pid pid) {
    asked.push_back(pid);
    return false;
  });
  EXPECT_EQ(asked, (std::vector<Pid>{501, 601}));
  for (Pid pid : {501, 601}) {
    Ref newcomer = f.make(pid, 1);
    t.intern(newcomer, pid);
    EXPECT_EQ(newcomer->timeout, -1.0f) << pid;
  }
}

// Shares come and go on many threads: an element taken while a share is held is found until that
// share goes, whichever thread's share was the last before it.
TEST(ElementTable, AnElementIsFoundWhileItsShareLives) {
  // Hashes that seldom collide: thousands of elements may be held at once here.
  struct SpreadTraits : FakeTraits {
    static size_t hash(Ref r) { return static_cast<size_t>(r->pid) * 100003 + r->number; }
  };
  ElementTable<Ref, SpreadTraits> t([](Pid) -> Ref { return nullptr; });
  constexpr int kThreads = 4, kRounds = 3000;
  std::vector<std::vector<FakeElement>> elements(kThreads);
  for (int i = 0; i < kThreads; ++i)
    for (int round = 0; round < kRounds; ++round) elements[i].push_back({600 + i, round});
  std::atomic<int> lost{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < kThreads; ++i)
    workers.emplace_back([&, i] {
      for (FakeElement& e : elements[i]) {
        auto share = t.hold();
        uint64_t id = t.intern(&e, e.pid);
        if (t.acquire(e.pid, id) != &e) ++lost;
      }
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(t.size(), 0u);
}

}  // namespace
}  // namespace platform::mac
