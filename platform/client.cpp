#include "platform/client.h"

#include "platform/bundle.h"

namespace platform {

BundleLocation bundleLocation(const std::string& path) {
  std::string standardized = standardizePath(path);
  return {standardized, canonicalPath(standardized).value_or(standardized)};
}

bool runsFrom(const RunningApp& app, const BundleLocation& bundle) {
  return app.bundlePath && bundleLocation(*app.bundlePath).key == bundle.key;
}

std::optional<RunningApp> runningCopy(Platform& desktop, const std::string& bundleIdentifier,
                                      const BundleLocation& bundle) {
  for (auto& app : desktop.runningApplications(bundleIdentifier))
    if (runsFrom(app, bundle)) return app;
  return std::nullopt;
}

bool isFrontmost(Platform& desktop, Pid pid) {
  auto front = desktop.frontmostApplication();
  return front && front->pid == pid && !front->terminated;
}

Element attach(Platform& desktop, Pid pid, double messagingTimeout, ManualAccessibility manual) {
  Element application = desktop.applicationElement(pid);
  desktop.setMessagingTimeout(application, messagingTimeout);
  if (manual == ManualAccessibility::Enable)
    setAttribute(application, "AXManualAccessibility", true);
  return application;
}

}  // namespace platform
