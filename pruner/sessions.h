// The quiet removal sessions: what a prepared removal found, kept under a random token until
// commit, cancel or expiry takes it out of the table, whichever comes first.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace pruner {

// One prepared removal. Its element handles stay valid while it lives: it holds a share of the
// desktop's elements until commit, cancel or expiry is done with it.
struct QuietRemoval {
  platform::ElementHold elements;
  platform::RunningApp application;  // the Codex process
  platform::Element app;             // its application element
  platform::Element window;          // the project window
  platform::Element trigger;         // the actions button or the row
  platform::Element menu;            // the project menu that was opened
  platform::Element dialog;          // the confirmation dialog Codex showed
  std::string name;
  platform::Pid frontPid = 0;  // the frontmost application when the session began
  bool rowMenu = false;        // the trigger is the row (menu opened with "AXShowMenu")
};

inline constexpr double kQuietLifetime = 30;

// Token to session, every access under one lock, which is never held while the desktop is
// touched. Taking is the only way to use a session, so each is used at most once.
class QuietSessions {
 public:
  void store(const std::string& token, std::shared_ptr<QuietRemoval> session);
  // The session stored under the token, removed from the table; empty when there is none.
  std::shared_ptr<QuietRemoval> take(const std::string& token);
  size_t size() const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<QuietRemoval>> sessions_;
};

}  // namespace pruner
