#include "enlister/projects.h"

#include "enlister/search.h"
#include "platform/ax.h"

namespace enlister {

std::optional<ProjectList> projectList(const Element& window) {
  auto button = labelled(window, "AXButton", "新建项目");
  return projectListOf(button ? std::optional(button->element) : std::nullopt);
}

std::optional<ProjectList> projectListOf(const std::optional<Element>& newProject) {
  if (!newProject) return std::nullopt;
  auto row = element(*newProject, "AXParent");
  if (!row || !labelled(*row, "AXStaticText", "项目")) return std::nullopt;
  auto list = element(*row, "AXParent");
  if (!list) return std::nullopt;
  // The first new-project button below the list is this one: the list's elements come together
  // in the window's search order, so it is not looked for again.
  return ProjectList{*list, *row, *newProject};
}

bool hasProject(const ProjectList& list, const std::string& name) {
  auto rows = platform::readElements(list.list, "AXChildren", platform::ListPolicy::Strict);
  if (!rows) return false;
  for (const auto& row : *rows)
    if (!(row == list.headingRow) && labelled(row, "AXButton", name)) return true;
  return false;
}

}  // namespace enlister
