#include "group-binder/binder.h"

#include <algorithm>
#include <ostream>

#include "group-binder/arguments.h"
#include "group-binder/interaction_error.h"
#include "group-binder/messages.h"
#include "group-binder/probe.h"
#include "group-binder/usage.h"
#include "group-binder/workbuddy.h"
#include "platform/ax.h"
#include "platform/bundle.h"
#include "platform/client.h"
#include "platform/run_note.h"
#include "platform/usage.h"

namespace binder {

namespace {

constexpr double kFindTimeout = 6;
constexpr double kTaskPageTimeout = 8;

platform::RunningApp findClient(platform::Platform& desktop, const std::string& bundle) {
  const platform::BundleLocation expected = platform::bundleLocation(bundle);
  auto client = waitFor(desktop, kFindTimeout, "WorkBuddy running from the given bundle", [&] {
    return platform::runningCopy(desktop, platform::kWorkBuddyIdentifier, expected);
  });
  if (!client) fail(kNotRunning);
  return *client;
}

// prepare works on what the user sees: WorkBuddy in front, its standard window shown and raised.
void bringForward(const WorkBuddy& wb) {
  if (!platform::isFrontmost(wb.desktop, wb.client.pid))
    wb.desktop.activate(wb.client.pid, platform::kActivateIgnoringOtherApps);
  wb.desktop.unhide(wb.client.pid);
  auto windows = platform::readElements(wb.app, "AXWindows", platform::ListPolicy::Strict);
  if (!windows) return;
  for (const auto& w : *windows) {
    if (platform::readText(w, "AXSubrole") != "AXStandardWindow") continue;
    if (platform::readTruth(w, "AXMinimized") == true)
      platform::setAttribute(w, "AXMinimized", false);
    platform::performAction(w, "AXRaise");
    return;
  }
}

// The page that shows a web area: WorkBuddy is signed in and shows its tasks. While WorkBuddy's
// open panel is focused the page is the panel's; when it is still up at the end, the user is told
// of the panel, not asked to sign in.
Snapshot waitForTaskPage(const WorkBuddy& wb, Verb verb) {
  bool panel = false;
  auto shown = waitFor(wb.desktop, kTaskPageTimeout, "WorkBuddy's web area (its task page)",
                       [&](platform::Look& look) -> std::optional<Snapshot> {
                         // One look a try: the page and the panel check share the windows.
                         Snapshot page = wb.page(&look);
                         if (!webArea(page)) {
                           panel = wb.showsOpenPanel(&look);
                           return std::nullopt;
                         }
                         return page;
                       });
  if (!shown) {
    // The open panel is still up: finish comes after it, prepare meets it as another dialog.
    if (panel) fail(verb == Verb::Finish ? kPanelStillOpen : kOtherDialog);
    fail(kNoTaskPage);
  }
  return std::move(*shown);
}

std::string drive(platform::Platform& desktop, const Arguments& args) {
  platform::RunningApp client = findClient(desktop, args.bundle);
  if (!desktop.isProcessTrusted()) fail(kNotTrusted);
  const WorkBuddy wb{desktop, client, platform::attach(desktop, client.pid, kMessagingTimeout)};
  if (args.verb == Verb::Probe) return probe(wb);
  if (args.verb == Verb::Prepare) {
    // WorkBuddy's open panel is another dialog, although a window of its own that no snapshot of
    // the main window shows. It is looked for before anything is raised over it or pressed: the
    // panel would lose the focus panel-pilot needs, a form cancelled under it would leave it
    // choosing for no form, and the link-folder button would ask for a second one.
    if (wb.showsOpenPanel()) fail(kOtherDialog);
    bringForward(wb);
  }
  Snapshot page = waitForTaskPage(wb, args.verb);
  if (args.verb == Verb::Prepare) {
    wb.prepare(args.name, std::move(page));
    return "picker";
  }
  return wb.finish(args.name, platform::withoutTrailingSlashes(args.folder), std::move(page));
}

}  // namespace

int run(platform::Platform& desktop, const std::vector<std::string>& args, std::istream&,
        std::ostream& out, std::ostream& err) {
  if (platform::asksForHelp(args)) return platform::printUsage(out, kUsageText);
  return platform::noteRun(desktop, platform::argumentsText("group-binder", args), out, err,
                           [&](std::ostream& o, std::ostream& e) {
                             return platform::answerWord<GroupBinder>(
                                 o, e, [&] { return drive(desktop, parseArguments(args)); });
                           });
}

}  // namespace binder
