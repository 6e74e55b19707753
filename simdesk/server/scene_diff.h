// `simdesk diff OLD NEW`: what changed between two scenes (two recordings of a client, before
// and after its update) in what the tools recognise elements by: roles, subroles, labels, DOM
// classes and identifiers, path by path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simdesk/scene.h"

namespace simdesk::server {

// One line per difference, in the new scene's order (nodes removed from the old one last):
//   "~ PATH: AXTitle "old" -> "new"" (PATH "OLD -> NEW" when the node's key changed with it),
//   "- PATH AXButton "label"", "+ PATH AXButton "label"".
// Nodes are matched by path (app / role[key] / ...; a node without a key by its role and place
// among its parent's such nodes), then, among those left under one parent, by role in order.
std::vector<std::string> sceneDifferences(const Scene& before, const Scene& after);

// `diff OLD NEW`, `args` starting at "diff". Exit status 0 (the same), 1 (different, the
// differences on `out`), 2 (bad use or a scene that does not load, why on `err`).
int runDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace simdesk::server
