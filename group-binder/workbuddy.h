// The client record of one run and the operations that read or act on WorkBuddy's window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "group-binder/form.h"
#include "group-binder/snapshot.h"
#include "platform/look.h"
#include "platform/platform.h"

namespace binder {

inline constexpr double kMessagingTimeout = 0.8;

// The composer's group selector.
extern const std::vector<std::string> kSelectLabels;
// The item that tells the group menu apart from the page's other menus.
extern const std::vector<std::string> kFolderMenuLabels;
// Roles of menu entries that can name a group.
extern const std::vector<std::string> kMenuRoles;

struct WorkBuddy {
  platform::Platform& desktop;
  platform::RunningApp client;  // the process this run drives
  Element app;                  // its application element, 0.8 s messaging time-out

  // Fails with the window-switched message unless WorkBuddy is the frontmost application.
  void front() const;
  // A snapshot of the current window (focused, else main, else the first standard window);
  // empty without a window. Fails when WorkBuddy has quit or the page is too large.
  // With a look, the window is found through it (a pass's other reads of the windows share
  // its answers); the snapshot is read afresh.
  Snapshot page(platform::Look* look = nullptr) const;
  std::optional<GroupForm> form() const { return groupForm(page()); }
  // One of WorkBuddy's windows is its open panel (identifier "open-panel"), which a snapshot of
  // the main window does not show.
  bool showsOpenPanel(platform::Look* look = nullptr) const;
  // AXPress on the node's element, after checking that it is WorkBuddy's and not disabled;
  // fails with `message`.
  void press(const Node& node, const std::string& message) const;
  // The composer's group selector on `page`.
  std::optional<Node> groupSelector(const Snapshot& page) const;
  // The group menu in a fresh page, or nothing.
  std::optional<Snapshot> groupMenu() const { return groupMenuIn(page()); }
  // The page's first menu, when it is the group menu.
  static std::optional<Snapshot> groupMenuIn(const Snapshot& page);

  // The verbs. `current` is the page the run has just read, with nothing done since: it is the
  // first page they look at, so it is not walked again.
  void prepare(const std::string& name, Snapshot current) const;
  GroupForm fillName(const std::string& name, const GroupForm& form) const;
  // `root` is the folder's path; the form may show it or its last component, as given or with
  // symbolic links resolved.
  std::string finish(const std::string& name, const std::string& root, Snapshot current) const;
};

// The page's first web area: WorkBuddy is signed in and shows its tasks.
const Node* webArea(const Snapshot& page);
// The sidebar's new-task entry, and the button that expands the sidebar when it is folded.
const Node* newTaskEntry(const Snapshot& page);
const Node* expandButton(const Snapshot& page);

// The element's AXDOMClassList holds `name`.
bool hasClass(const Element& element, const std::string& name);

// A menu node that names a group called `name` exactly: the menu roles, and a title or
// description (or, for a static text, a value) equal to it byte for byte. Entries that carry
// one of `excluded` in those places never count.
bool namesGroup(const Node& node, const std::string& name,
                const std::vector<std::string>& excluded);

}  // namespace binder
