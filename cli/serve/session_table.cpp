#include "cli/serve/session_table.h"

#include "cli/serve/random_token.h"

namespace palvex::serve {

Session SessionTable::Create() {
  Session session{RandomToken(), RandomToken()};
  std::lock_guard<std::mutex> lock(mutex_);
  while (capacity_ > 0 && sessions_.size() >= capacity_) sessions_.pop_front();
  sessions_.push_back(session);
  return session;
}

bool SessionTable::Find(const std::string& id, std::string* csrfToken) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Session& session : sessions_) {
    if (SameSecret(session.id, id)) {
      if (csrfToken) *csrfToken = session.csrfToken;
      return true;
    }
  }
  return false;
}

bool SessionTable::Matches(const std::string& id, const std::string& csrfToken) const {
  std::string held;
  return !id.empty() && !csrfToken.empty() && Find(id, &held) && SameSecret(held, csrfToken);
}

}  // namespace palvex::serve
