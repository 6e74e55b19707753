// Where the tests find the checkout's folders and what the build made. Only build_paths.cpp, which
// CMake writes into the build, holds these places: every other object is the same whatever folder
// the checkout is in, so that a compiler cache serves it to another checkout.
#pragma once

#include <string>

#include "tests/support/process.h"

namespace testsupport {

// A folder of the checkout ("scenes", "docs", "tests/scenes").
std::string sourceDir(const std::string& folder);

// The build's runtime output folder (build/bin) and library output folder (build/lib).
std::string binDir();
std::string libDir();

// node, to load the sidebar-pruner addon by name as the host does, and the host's calls
// (pruner/calls.js); empty when this build cannot (no node, or a sanitized addon without the
// sanitizers' shared runtime to load into node first).
std::string addonNode();
std::string addonCalls();
// The environment node runs the calls in: the addon's folder, and the sanitizers' runtime loaded
// first when the addon carries them (node's own memory at exit is not the addon's to report).
Environment addonEnvironment();

}  // namespace testsupport
