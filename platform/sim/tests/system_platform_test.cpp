// Where the simulated desktop is the system's (every system but macOS): without SIMDESK_SOCKET a
// program finds no desktop and answers as on a machine that denied accessibility.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/platform.h"

namespace platform {
namespace {

TEST(SystemPlatform, WithoutASocketThereIsNoDesktop) {
  ::unsetenv("SIMDESK_SOCKET");
  std::unique_ptr<Platform> p = systemPlatform("agent-courier");
  EXPECT_FALSE(p->isProcessTrusted());
  EXPECT_EQ(p->copyAttribute(p->applicationElement(501), "AXRole").error, kAXErrorAPIDisabled);
  EXPECT_TRUE(p->runningApplications("cn.trae.app").empty());
}

}  // namespace
}  // namespace platform
