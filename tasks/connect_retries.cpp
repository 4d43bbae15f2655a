#include "tasks/connect_retries.h"

#include <algorithm>

namespace palvex::tasks {

std::string WithConnectRetries(const std::string& uri, uint32_t retries) {
  if (uri.rfind("tcp://", 0) != 0) return uri;
  const size_t question = uri.find('?');
  if (question == std::string::npos) return uri + "?retry=" + std::to_string(retries);
  // Options are NAME=VALUE joined with "&": look for a NAME of "retry".
  for (size_t at = question + 1; at <= uri.size();) {
    const size_t end = std::min(uri.find('&', at), uri.size());
    if (uri.compare(at, 6, "retry=") == 0 && end - at >= 6) return uri;
    at = end + 1;
  }
  return uri + "&retry=" + std::to_string(retries);
}

}  // namespace palvex::tasks
