// What a client's update may change on its page, made to a scene at random from a seed: a label
// or value, the DOM classes or identifiers, a role, a node duplicated, removed or moved, a
// node's children reordered, or an element that appears only a while after the tool began.
// The page fuzzer (page_fuzz_test.cpp) runs every flow's step on scenes changed this way.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "simdesk/desktop.h"
#include "simdesk/scene.h"

namespace testsupport {

// What a duplicated node's copy (and each node inside it) has appended to its key.
inline constexpr const char* kTwinMark = "~twin";

struct PageMutation {
  enum class Kind { Label, Classes, Identifier, Role, Duplicate, Remove, Move, Reorder, Late };
  Kind kind = Kind::Label;
  std::string key;   // the node changed (or whose children were reordered)
  std::string role;  // its role (before a Role change)
  std::string what;  // a readable account, for a failure's message
  // Duplicate: the keys of the node and its descendants, and of their copies (the twins).
  std::vector<std::string> twins;
  double delay = 0;  // Late: seconds after the step begins that the node is shown
  std::string app;   // Late: the app whose signal starts the delay
};

// Changes the scene once, as the seed's generator draws it. Nodes without a key, and scenes
// without nodes, are left alone (the mutation's `key` is then empty).
PageMutation mutatePage(simdesk::Scene& scene, std::mt19937& random);

// The signal that shows a Late node (its reaction, added by mutatePage), sent by `startLate`
// after the node was hidden: the node appears `delay` seconds of desktop time later.
void startLate(simdesk::Desktop& desk, const PageMutation& mutation);

const char* kindName(PageMutation::Kind kind);

}  // namespace testsupport
