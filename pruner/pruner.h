// What every operation of the addon works with: the desktop, the host application it was loaded
// into, and the quiet removal sessions kept between calls.
#pragma once

#include <functional>

#include "platform/platform.h"
#include "pruner/sessions.h"

namespace pruner {

// The application that loaded the addon (the desktop's current application).
struct Host {
  // Runs `step` on the host's main thread and waits for it to end; answers the step's result,
  // or false when the step could not be run there (no way onto that thread, or the host is
  // shutting down).
  std::function<bool(const std::function<bool()>& step)> onMainThread;
};

struct Pruner {
  platform::Platform& desktop;
  Host host;
  QuietSessions& sessions;
};

}  // namespace pruner
