// `folder-enlister probe QWEN.app [FOLDER]`: every search of prepare and finish that needs no
// act, run on Qwen's main window as it is. The controls found by role and label are counted over
// the whole search (the walk every search takes), so a second match shows as ambiguity.
#include "enlister/probe.h"

#include "enlister/prepare.h"
#include "enlister/projects.h"
#include "enlister/search.h"
#include "platform/probe.h"

namespace enlister {
namespace {

// Every match of each predicate, all in one walk of the window.
std::vector<std::vector<Element>> everyMatch(const Element& window,
                                             const std::vector<Predicate>& predicates) {
  std::vector<std::vector<Element>> out(predicates.size());
  search(window, [&](const platform::WalkNode& node) {
    for (size_t i = 0; i < predicates.size(); ++i)
      if (predicates[i](node)) out[i].push_back(node.element);
    return platform::WalkStep::Enter;
  });
  return out;
}

}  // namespace

std::string probe(const Element& app, const std::optional<std::string>& project) {
  platform::Probe probe;
  auto window = mainWindow(app);
  if (!window) {
    probe.notFound("Qwen's main window");
    return probe.text();
  }
  probe.matched("Qwen's main window", {*window});
  std::vector<Predicate> controls;
  for (const Control& c : kControls) controls.push_back(isLabelled(c.role, c.label));
  const auto matches = everyMatch(*window, controls);
  for (size_t i = 0; i < controls.size(); ++i)
    probe.matched(std::string(kControls[i].what) + " (" + kControls[i].role + " \"" +
                      kControls[i].label + "\")",
                  matches[i]);
  const std::string section =
      "the local projects' section (the heading \"项目\" beside \"新建项目\")";
  auto list = projectList(*window);
  if (!list)
    probe.notFound(section);
  else
    probe.matched(section, {list->list});
  if (project) {
    const std::string what = "the project \"" + *project + "\" in the local list";
    if (list && hasProject(*list, *project))
      probe.matched(what, {list->list});
    else
      probe.notFound(what);
  }
  return probe.text();
}

}  // namespace enlister
