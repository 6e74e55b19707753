#include "pruner/probe.h"

#include "platform/probe.h"
#include "pruner/project.h"
#include "pruner/search.h"

namespace pruner {

std::string probe(platform::Platform& desktop, const platform::Element& application,
                  const std::string& name) {
  platform::Probe probe;
  // The survey a removal takes before it acts, with its deadline.
  const Survey seen = survey(application, actionLabels(name), name, after(desktop, 12));
  probe.listed("Codex's windows", seen.windows);
  probe.listed("the dialogs open over Codex", seen.open.dialogs);
  probe.listed("the menus open over Codex", seen.open.menus);
  probe.matched("the project \"" + name + "\"'s actions button", seen.actionButtons);
  probe.matched("the project \"" + name + "\"'s row", seen.rows);
  return probe.text();
}

}  // namespace pruner
