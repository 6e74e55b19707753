// `simdesk record`: a running client's window, walked through platform::Platform, written as a
// scene that `simdesk serve` loads. On a Mac it records the real client (the real desktop is the
// system platform there), here a client of a served simulated desktop.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace simdesk::server {

struct RecordOptions {
  std::string bundleId;
  std::optional<int> window;  // 1 is the front window; none: every window
  std::optional<int> depth;   // levels below a window (or menu) recorded; none: all
  bool withValues = false;    // keep the values of text fields and areas (what the user typed)
};

// Writes the scene of the client's running copy (the frontmost one when several run) to `out`.
// Answers why it could not.
std::optional<std::string> recordScene(platform::Platform& desk, const RecordOptions& options,
                                       std::ostream& out);

// `record --app BUNDLE_ID [--window N] [--depth D] [--with-values] [--socket PATH]`, `args`
// starting at "record". Exit status 0, 1 (failed, why on `err`), 2 (bad use).
int runRecord(const std::vector<std::string>& args, const std::string& socketFromEnvironment,
              std::ostream& out, std::ostream& err);

}  // namespace simdesk::server
