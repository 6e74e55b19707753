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
  auto row = platform::readElement(*newProject, "AXParent");
  if (!row || !labelled(*row, "AXStaticText", "项目")) return std::nullopt;
  auto list = platform::readElement(*row, "AXParent");
  if (!list) return std::nullopt;
  // The first new-project button below the list is this one: the list's elements come together
  // in the window's search order, so it is not looked for again.
  return ProjectList{*list, *row, *newProject};
}

PastCheckBox newProjectPast(const Element& window, const std::string& box, bool state) {
  const Predicate isBox = isLabelled("AXCheckBox", box);
  const Predicate isNewProject = isLabelled("AXButton", "新建项目");
  bool boxSeen = false;
  PastCheckBox seen;
  search(window, [&](const platform::WalkNode& node) {
    if (!boxSeen && isBox(node)) {
      boxSeen = true;
      seen.asAsked = node.row["AXValue"].bridgedTruth() == state;
      if (!seen.asAsked) return platform::WalkStep::Stop;
    }
    if (!seen.newProject && isNewProject(node)) seen.newProject = node.element;
    return boxSeen && seen.newProject ? platform::WalkStep::Stop : platform::WalkStep::Enter;
  });
  return seen;
}

bool hasProject(const ProjectList& list, const std::string& name) {
  auto rows = platform::readElements(list.list, "AXChildren", platform::ListPolicy::Strict);
  if (!rows) return false;
  for (const auto& row : *rows)
    if (!(row == list.headingRow) && find(row, isNamed("AXButton", name))) return true;
  return false;
}

}  // namespace enlister
