// Qwen's local projects' section: the heading row with the new-project button, and one row per
// local project holding a button named after it.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace enlister {

struct ProjectList {
  platform::Element list;        // holds the heading row and the project rows
  platform::Element headingRow;  // the new-project button's parent, with the heading "项目"
  platform::Element newProject;  // the new-project button "新建项目"
};

// The section of the first new-project button below the window, when that button's row carries
// the heading "项目"; otherwise none.
std::optional<ProjectList> projectList(const platform::Element& window);
// The same, for the first new-project button found already (none: none found).
std::optional<ProjectList> projectListOf(const std::optional<platform::Element>& newProject);
// The first check box labelled `box` below the window and, when it reads as `state`, the first
// new-project button, in one walk that ends at the check box otherwise: the list is looked at
// only behind a check box in the state asked for. Each is the first of its kind, as its own
// search would find it.
struct PastCheckBox {
  bool asAsked = false;  // the check box exists and reads as `state`
  std::optional<platform::Element> newProject;
};
PastCheckBox newProjectPast(const platform::Element& window, const std::string& box, bool state);

// A row of the list other than the heading row holds a button named `name` (compared in NFC).
bool hasProject(const ProjectList& list, const std::string& name);

}  // namespace enlister
