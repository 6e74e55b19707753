// WorkBuddy's new-group form and its composer, recognised on a snapshot: the form is filled or
// saved only when each of its parts can be named, and neither it nor the composer is discarded
// while it holds something the user typed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "group-binder/snapshot.h"

namespace binder {

// The form's container; also the group menu's item that creates a group.
extern const std::vector<std::string> kCreateLabels;
// The form's button that links a folder from the user's computer.
extern const std::vector<std::string> kAttachLabels;

struct GroupForm {
  Node root;
  Snapshot contents;  // root and everything below it
  Node input;         // the group-name field
  Node save;
  Node cancel;
  std::optional<Node> attach;  // WorkBuddy may not show it yet
};

// The form on `page`, or nothing when no complete form is there. Its contents are the part of
// the page below the container.
std::optional<GroupForm> groupForm(const Snapshot& page);

// The open form holds nothing but, at most, this very name: no other name, no chosen folder, no
// further field or button.
bool reusable(const GroupForm& form, const std::string& name);

// A static text's value is one the form shows of its own, untouched (trimmed: empty, one of its
// labels or a hint text). Any other text of the form is the user's: the chosen folder shows so.
bool isOwnText(const std::string& value);

// The page's composer holds unsent text, an enabled send button or an attachment.
bool composerHasDraft(const Snapshot& page);

}  // namespace binder
