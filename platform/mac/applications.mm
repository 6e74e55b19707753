// Running applications and activation, on AppKit's NSWorkspace and NSRunningApplication. The
// running-application records follow the system's notifications, which arrive through the run
// loop: `wait` runs it, so a tool polling the frontmost application sees it change.
#include <signal.h>

#include <cerrno>

#include "platform/mac/mac_platform.h"
#include "platform/mac/objc_guard.h"

namespace platform::mac {
namespace {

RunningApp recordOf(NSRunningApplication* app) {
  RunningApp r;
  r.pid = app.processIdentifier;
  if (NSString* identifier = app.bundleIdentifier) r.bundleIdentifier = identifier.UTF8String;
  if (NSURL* url = app.bundleURL) {
    if (url.isFileURL && url.path != nil) r.bundlePath = std::string(url.path.UTF8String);
  }
  r.terminated = app.isTerminated;
  r.active = app.isActive;
  return r;
}

NSRunningApplication* running(Pid pid) {
  return [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
}

// Whether a process still exists (one of another user's answers EPERM).
bool processRuns(Pid pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

// A tool looks for its client here first: the elements of clients that ended since are let go.
std::vector<RunningApp> MacPlatform::runningApplications(const std::string& bundleIdentifier) {
  elements_.forgetEnded(processRuns);
  return guarded([&]() -> std::vector<RunningApp> {
    std::vector<RunningApp> apps;
    NSString* identifier = [NSString stringWithUTF8String:bundleIdentifier.c_str()];
    if (identifier == nil) return apps;
    NSArray<NSRunningApplication*>* found =
        [NSRunningApplication runningApplicationsWithBundleIdentifier:identifier];
    for (NSUInteger i = 0; i < found.count; ++i) apps.push_back(recordOf(found[i]));
    return apps;
  });
}

std::optional<RunningApp> MacPlatform::frontmostApplication() {
  return guarded([&]() -> std::optional<RunningApp> {
    NSRunningApplication* app = [NSWorkspace sharedWorkspace].frontmostApplication;
    if (app == nil) return std::nullopt;
    return recordOf(app);
  });
}

std::optional<RunningApp> MacPlatform::application(Pid pid) {
  return guarded([&]() -> std::optional<RunningApp> {
    NSRunningApplication* app = running(pid);
    if (app == nil) return std::nullopt;
    return recordOf(app);
  });
}

// The application this process is, when it is one: a plug-in's host. A command-line tool also
// has a running-application record, but no bundle identifier and no right to be activated.
std::optional<RunningApp> MacPlatform::currentApplication() {
  return guarded([&]() -> std::optional<RunningApp> {
    NSRunningApplication* app = [NSRunningApplication currentApplication];
    if (app == nil || app.bundleIdentifier == nil ||
        app.activationPolicy == NSApplicationActivationPolicyProhibited)
      return std::nullopt;
    return recordOf(app);
  });
}

// From macOS 14 ignoring other applications has no effect: activation is cooperative, and only
// the active application may yield it to another. A tool started from the host is not an
// application, so nothing can yield to it; what still brings a running application forward for
// any process is Launch Services opening it, as the Dock and /usr/bin/open do (with no new copy,
// no prompt, not added to the recent items). activateWithOptions: is asked first in every case.
bool MacPlatform::activate(Pid pid, uint32_t options) {
  return guarded([&]() -> bool {
    NSRunningApplication* app = running(pid);
    if (app == nil) return false;
    bool asked = [app activateWithOptions:static_cast<NSApplicationActivationOptions>(options)];
    if (@available(macOS 14.0, *)) {
      NSURL* bundle = app.bundleURL;
      if ((options & kActivateIgnoringOtherApps) == 0 || app.isActive || bundle == nil)
        return asked;
      NSWorkspaceOpenConfiguration* opening = [NSWorkspaceOpenConfiguration configuration];
      opening.activates = YES;
      opening.addsToRecentItems = NO;
      opening.promptsUserIfNeeded = NO;
      [[NSWorkspace sharedWorkspace] openApplicationAtURL:bundle
                                            configuration:opening
                                        completionHandler:nil];
      return true;
    }
    return asked;
  });
}

bool MacPlatform::cooperativeActivation() {
  if (@available(macOS 14.0, *)) return true;
  return false;
}

bool MacPlatform::unhide(Pid pid) {
  return guarded([&]() -> bool {
    NSRunningApplication* app = running(pid);
    if (app == nil) return false;
    return [app unhide];
  });
}

// The cooperative hand-over (macOS 14 and later): the frontmost application yields, the other
// activates from it. Earlier systems have neither call; the tool then sees no hand-over.
bool MacPlatform::yieldActivation(Pid from, Pid to) {
  return guarded([&]() -> bool {
    NSRunningApplication* giver = running(from);
    NSRunningApplication* taker = running(to);
    if (giver == nil || taker == nil) return false;
    if (@available(macOS 14.0, *)) {
      if (giver.processIdentifier == [NSRunningApplication currentApplication].processIdentifier) {
        [[NSApplication sharedApplication] yieldActivationToApplication:taker];
        return true;
      }
    }
    return false;
  });
}

bool MacPlatform::activateFrom(Pid pid, Pid from, uint32_t options) {
  return guarded([&]() -> bool {
    NSRunningApplication* app = running(pid);
    NSRunningApplication* giver = running(from);
    if (app == nil || giver == nil) return false;
    if (@available(macOS 14.0, *)) {
      return [app activateFromApplication:giver
                                  options:static_cast<NSApplicationActivationOptions>(options)];
    }
    return false;
  });
}

}  // namespace platform::mac
