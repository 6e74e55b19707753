// `group-binder probe WorkBuddy.app`: every search of prepare and finish that needs no act, run
// on one snapshot of WorkBuddy's window as it is. A search that finds something is run again on
// the snapshot without what it found, so that a second match shows as ambiguity.
#include "group-binder/probe.h"

#include <algorithm>

#include "group-binder/form.h"
#include "group-binder/interaction_error.h"
#include "group-binder/messages.h"
#include "group-binder/workbuddy.h"
#include "platform/client.h"
#include "platform/probe.h"

namespace binder {
namespace {

// The search's matches on `page`: its answer, then its answer without the answers before.
template <class Search>
std::vector<Element> matchesOf(const Snapshot& page, Search search) {
  constexpr size_t kMost = 4;
  std::vector<Element> matches;
  Snapshot rest = page;
  while (matches.size() < kMost) {
    std::optional<Element> match = search(rest);
    if (!match) break;
    matches.push_back(*match);
    std::erase_if(rest, [&](const Node& n) { return n.element == *match; });
  }
  return matches;
}

std::optional<Element> elementOf(const Node* node) {
  if (!node) return std::nullopt;
  return node->element;
}

}  // namespace

std::string probe(const WorkBuddy& wb) {
  platform::Probe probe;
  const Snapshot page = wb.page();
  auto run = [&](const std::string& name, auto search) {
    probe.matched(name, matchesOf(page, search));
  };
  if (page.empty()) probe.notFound("WorkBuddy's window");
  run("WorkBuddy's web area (the task page)",
      [](const Snapshot& p) { return elementOf(webArea(p)); });
  run("the new-task entry", [](const Snapshot& p) { return elementOf(newTaskEntry(p)); });
  run("the expand-sidebar button", [](const Snapshot& p) { return elementOf(expandButton(p)); });
  run("the composer's group selector", [&](const Snapshot& p) -> std::optional<Element> {
    auto selector = wb.groupSelector(p);
    if (!selector) return std::nullopt;
    return selector->element;
  });
  run("the group menu", [](const Snapshot& p) -> std::optional<Element> {
    auto menu = WorkBuddy::groupMenuIn(p);
    if (!menu) return std::nullopt;
    return menu->front().element;
  });
  run("the group menu's create-group item", [](const Snapshot& p) -> std::optional<Element> {
    auto menu = WorkBuddy::groupMenuIn(p);
    if (!menu) return std::nullopt;
    return elementOf(labelled(*menu, {"AXMenuItem"}, kCreateLabels));
  });
  // The new-group dialog and each of its parts, as the form's recognition names them.
  auto part = [](const Node& (*of)(const GroupForm&)) {
    return [of](const Snapshot& p) -> std::optional<Element> {
      auto form = groupForm(p);
      if (!form) return std::nullopt;
      return of(*form).element;
    };
  };
  run("the new-group dialog", part([](const GroupForm& f) -> const Node& { return f.root; }));
  run("the new-group dialog's name field",
      part([](const GroupForm& f) -> const Node& { return f.input; }));
  run("the new-group dialog's save button",
      part([](const GroupForm& f) -> const Node& { return f.save; }));
  run("the new-group dialog's cancel button",
      part([](const GroupForm& f) -> const Node& { return f.cancel; }));
  run("the new-group dialog's button \"" + kAttachLabels.front() + "\"",
      [](const Snapshot& p) -> std::optional<Element> {
        auto form = groupForm(p);
        if (!form || !form->attach) return std::nullopt;
        return form->attach->element;
      });
  return probe.text();
}

}  // namespace binder
