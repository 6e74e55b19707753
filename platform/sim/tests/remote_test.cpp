#include "platform/sim/remote.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>

namespace platform::sim {
namespace {

// Without a desktop every service answers as on a machine that denied accessibility: no socket
// named, or one where nothing listens (the system's platform for SIMDESK_SOCKET on every system).
TEST(NoDesktop, AnswersAsWithoutAccessibility) {
  auto missing = (std::filesystem::temp_directory_path() / "simdesk-none-here.sock").string();
  RemotePlatform noSocket("", "agent-courier");
  ::setenv("SIMDESK_SOCKET", missing.c_str(), 1);
  std::unique_ptr<Platform> nothingListening = systemPlatform("agent-courier");
  ::unsetenv("SIMDESK_SOCKET");

  for (Platform* p : {static_cast<Platform*>(&noSocket), nothingListening.get()}) {
    Element app = p->applicationElement(501);
    EXPECT_FALSE(p->isProcessTrusted());
    EXPECT_EQ(copyAttribute(app, "AXRole").error, kAXErrorAPIDisabled);
    EXPECT_EQ(copyAttributes(app, {"AXRole"}).error, kAXErrorAPIDisabled);
    EXPECT_EQ(setAttribute(app, "AXManualAccessibility", true), kAXErrorAPIDisabled);
    EXPECT_EQ(performAction(app, "AXRaise"), kAXErrorAPIDisabled);
    EXPECT_EQ(p->actionNames(app).error, kAXErrorAPIDisabled);
    EXPECT_EQ(elementAtPosition(p->systemWideElement(), {1, 1}).error, kAXErrorAPIDisabled);
    EXPECT_EQ(p->setMessagingTimeout(app, 0.5), kAXErrorAPIDisabled);
    EXPECT_TRUE(p->runningApplications("cn.trae.app").empty());
    EXPECT_EQ(p->frontmostApplication(), std::nullopt);
    EXPECT_EQ(p->application(501), std::nullopt);
    EXPECT_FALSE(p->activate(501, kActivateIgnoringOtherApps));
    EXPECT_FALSE(p->postKey({9, true, kFlagCommand, ""}));
    EXPECT_FALSE(p->postMouse({MouseType::Moved, {1, 2}}));
    EXPECT_EQ(p->pointerLocation(), std::nullopt);
    EXPECT_FALSE(p->writePasteboard({}));
    EXPECT_TRUE(p->pasteboardItems().empty());
    EXPECT_TRUE(p->openWithArguments({"-g", "-a", "/Applications/TRAE.app"}).has_value());
    EXPECT_NE(p->checkSignature(501, "anchor apple"), 0);
    double before = p->now();
    p->wait(0.001);
    EXPECT_GE(p->now(), before);
  }
}

// Elements of another platform are not this platform's to ask about.
TEST(NoDesktop, ElementsOfAnotherPlatformAreIllegal) {
  RemotePlatform a("", "t"), b("", "t");
  Element foreign = b.applicationElement(501);
  EXPECT_EQ(a.copyAttribute(foreign, "AXRole").error, kAXErrorIllegalArgument);
  EXPECT_EQ(a.performAction(foreign, "AXPress"), kAXErrorIllegalArgument);
  EXPECT_EQ(a.copyAttribute(Element{}, "AXRole").error, kAXErrorIllegalArgument);
  // Nor to write: a value holding one would reach the desktop as an element of this platform.
  Element app = a.applicationElement(501);
  EXPECT_EQ(a.setAttribute(app, "AXFocusedUIElement", Value(foreign)), kAXErrorIllegalArgument);
  EXPECT_EQ(a.setAttribute(app, "AXSelectedRows", Value(Value::List{Value(app), Value(foreign)})),
            kAXErrorIllegalArgument);
}

// Without a desktop the delay is local time; timers not yet due are dropped with the platform.
// A delay too long for the clock's ticks waits too (converted, it would end at once).
TEST(NoDesktop, RunAfterUsesTheLocalClock) {
  std::promise<void> ran;
  bool lateRan = false;
  std::atomic<bool> farRan = false;
  {
    RemotePlatform p("", "t");
    p.runAfter(1e300, [&] { farRan = true; });
    p.runAfter(0, [&] { ran.set_value(); });
    p.runAfter(3600, [&] { lateRan = true; });
    // A hang guard, not a speed check: the due work runs on the platform's own thread.
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }
  EXPECT_FALSE(lateRan);
  EXPECT_FALSE(farRan);
}

}  // namespace
}  // namespace platform::sim
