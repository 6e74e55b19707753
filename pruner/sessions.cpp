#include "pruner/sessions.h"

namespace pruner {

void QuietSessions::store(const std::string& token, std::shared_ptr<QuietRemoval> session) {
  std::lock_guard<std::mutex> hold(lock_);
  sessions_[token] = std::move(session);
}

std::shared_ptr<QuietRemoval> QuietSessions::take(const std::string& token) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return nullptr;
  auto session = std::move(it->second);
  sessions_.erase(it);
  return session;
}

size_t QuietSessions::size() const {
  std::lock_guard<std::mutex> hold(lock_);
  return sessions_.size();
}

}  // namespace pruner
