// The user's and the operator's actions on a served desktop, each named by its command words
// ("restart trae", "set composer AXValue '\"hi\"'"), so that the `simdesk` command and scripts
// can do everything a test does to the desktop in-process.
#pragma once

#include <string>
#include <vector>

#include "simdesk/desktop.h"

namespace simdesk::server {

// The scene a desktop serves, for "reset" and "load".
struct ServedScene {
  std::string path;     // the scene file served first
  std::string bundles;  // the folder its relative bundles go to
};

struct ActResult {
  bool ok = true;
  std::string text;  // what to print, or why it failed
};

// Does what the words say. Unknown words or bad operands fail with a message naming them.
ActResult act(Desktop& desk, const ServedScene& scene, const std::vector<std::string>& words);

}  // namespace simdesk::server
