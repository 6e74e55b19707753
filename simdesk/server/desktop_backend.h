// The simulated desktop as a server backend: tools get the desktop's platform for their name,
// and the operator's requests act as the user would (or look at the desktop).
#pragma once

#include "simdesk/desktop.h"
#include "simdesk/server/desktop_commands.h"
#include "simdesk/server/server.h"

namespace simdesk::server {

class DesktopBackend : public Backend {
 public:
  explicit DesktopBackend(Desktop& desk, ServedScene scene = {})
      : desk_(desk), scene_(std::move(scene)) {}

  platform::Platform& platformFor(const std::string& tool) override;
  std::optional<platform::sim::Writer> control(platform::sim::Op op,
                                               platform::sim::Reader& in) override;
  void pump() override;

 private:
  Desktop& desk_;
  ServedScene scene_;
};

}  // namespace simdesk::server
