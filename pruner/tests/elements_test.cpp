// The addon lives as long as its host, and the desktop lets go of the elements behind its handles
// once no one holds a share of them: each call holds one while it runs and each quiet session
// while it is kept or used, so no element request is made without a share, and the elements are
// let go exactly when the last call or session is done.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "codex_desk.h"
#include "tests/support/interposer.h"

namespace pruner::testing {
namespace {

// A desktop that counts its shares: those alive, how often the last one went (when a real
// backend lets go of its elements), and the element requests made while none was alive.
struct CountedShares : testsupport::Interposer {
  struct Counts {
    std::atomic<int> alive{0}, lettingGo{0}, unheld{0};
  };
  using Interposer::Interposer;
  // The shares count on a record of their own, so that one outliving this layer harms nothing.
  std::shared_ptr<Counts> counts = std::make_shared<Counts>();

  platform::ElementHold holdElements() override {
    ++counts->alive;
    return platform::ElementHold(counts.get(), [counts = counts](const void*) {
      if (--counts->alive == 0) ++counts->lettingGo;
    });
  }
  void request() {
    if (counts->alive == 0) ++counts->unheld;
  }
  platform::AXError setMessagingTimeout(const platform::Element& e, double s) override {
    request();
    return Interposer::setMessagingTimeout(e, s);
  }
  platform::AXResult<platform::Value> copyAttribute(const platform::Element& e,
                                                    const std::string& n) override {
    request();
    return Interposer::copyAttribute(e, n);
  }
  platform::AXResult<platform::Value::List> copyAttributes(
      const platform::Element& e, const std::vector<std::string>& n) override {
    request();
    return Interposer::copyAttributes(e, n);
  }
  platform::AXError setAttribute(const platform::Element& e, const std::string& n,
                                 const platform::Value& v) override {
    request();
    return Interposer::setAttribute(e, n, v);
  }
  platform::AXError performAction(const platform::Element& e, const std::string& a) override {
    request();
    return Interposer::performAction(e, a);
  }
  platform::AXResult<std::vector<std::string>> actionNames(const platform::Element& e) override {
    request();
    return Interposer::actionNames(e);
  }
  platform::AXResult<platform::Element> elementAtPosition(const platform::Element& e,
                                                          platform::Point at) override {
    request();
    return Interposer::elementAtPosition(e, at);
  }
};

class Shares : public CodexDesk {
 protected:
  void SetUp() override {
    CodexDesk::SetUp();
    shared = std::make_unique<CountedShares>(desk());
  }
  Call call(Operation operation) { return callOn(*shared, operation); }
  Call withToken(Operation operation, const std::string& token) {
    Call c;
    c.operation = operation;
    c.token = token;
    Pruner context{*shared, host(), sessions};
    execute(context, c);
    return c;
  }
  int alive() const { return shared->counts->alive; }
  int lettingGo() const { return shared->counts->lettingGo; }
  int unheld() const { return shared->counts->unheld; }

  std::unique_ptr<CountedShares> shared;
};

TEST_F(Shares, EachCallLetsGoWhenItEndsAndNoSessionIsKept) {
  struct Case {
    Operation operation;
    const char* error;
  };
  const Case cases[] = {
      {Operation::Inspect, ""},
      {Operation::Remove, ""},
      {Operation::Inspect, "Codex 窗口尚未显示该项目，请展开侧栏。"},  // removed: a failed call too
  };
  int calls = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.operation).error, c.error) << calls;
    ++calls;
    EXPECT_EQ(alive(), 0) << calls;
    EXPECT_EQ(lettingGo(), calls) << calls;
  }
  EXPECT_EQ(unheld(), 0);
}

TEST_F(Shares, AQuietSessionHoldsItsElementsUntilCommitted) {
  Call prepared = call(Operation::PrepareQuiet);
  ASSERT_EQ(prepared.error, "");
  EXPECT_EQ(alive(), 1);  // the session's
  EXPECT_EQ(lettingGo(), 0);
  // Another call ends while the session is kept: its elements stay.
  EXPECT_NE(call(Operation::Inspect).error, "");  // the confirmation is open
  EXPECT_EQ(lettingGo(), 0);
  EXPECT_EQ(withToken(Operation::CommitQuiet, prepared.token).error, "");
  EXPECT_EQ(presses("cx-confirm-alpha-remove"), 1);
  EXPECT_EQ(alive(), 0);
  EXPECT_EQ(lettingGo(), 1);
  EXPECT_EQ(unheld(), 0);
}

// Expiry cancels off every call, on the desktop's timer: the session's share holds its
// elements through that cancel, and the last share goes once it is done.
TEST_F(Shares, AQuietSessionCancelledOrExpiredLetsGoAfterItsCancel) {
  for (bool expires : {false, true}) {
    Call prepared = call(Operation::PrepareQuiet);
    ASSERT_EQ(prepared.error, "") << expires;
    int before = lettingGo();
    int64_t cancels = presses("cx-confirm-alpha-cancel");
    if (expires)
      sim.desk.advance(31);
    else
      EXPECT_EQ(withToken(Operation::CancelQuiet, prepared.token).error, "");
    EXPECT_EQ(presses("cx-confirm-alpha-cancel"), cancels + 1) << expires;
    EXPECT_EQ(alive(), 0) << expires;
    EXPECT_EQ(lettingGo(), before + 1) << expires;
  }
  EXPECT_EQ(unheld(), 0);
}

}  // namespace
}  // namespace pruner::testing
