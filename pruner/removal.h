// Inspect and remove: find and identify the project's row, then bring Codex forward, open the
// project's menu, check its edit dialog and press the confirmation that keeps files and chats.
#pragma once

#include "platform/platform.h"
#include "pruner/project.h"

namespace pruner {

struct Pruner;

// Inspect (`inspectOnly`) changes nothing on screen. Remove sets `resultUnknown` just before the
// final press, so that a failure after it reports an unknown outcome.
void drive(Pruner& pruner, const platform::Element& application, const platform::RunningApp& codex,
           const Project& project, bool inspectOnly, bool& resultUnknown);

// The confirmation's titles and the sentences that say files and chats are kept.
Labels confirmationTitles(const std::string& name);
extern const Labels& kSafetySentences;

}  // namespace pruner
