/*
 * Reads one string out of a device document by key path and compares it with an expected value.
 * CheckIdentity works on the text it is given and touches no printer, so its closing words hold
 * only when it is called before the first write.
 */
#include "tasks/identity.h"

#include <picojson.h>

#include "tasks/json_text.h"

namespace palvex::tasks {

std::string IdentityOf(const std::string& deviceJson, const std::string& key) {
  const auto json = JsonAt(deviceJson, key);
  picojson::value value;
  // JsonAt gives JSON text, so it is parsed again to drop quotes and escapes. A number such as 123
  // counts as no identity.
  if (!json || !picojson::parse(value, *json).empty() || !value.is<std::string>()) return "";
  return value.get<std::string>();
}

Outcome CheckIdentity(const std::string& deviceJson, const std::string& key,
                      const std::string& expected) {
  if (expected.empty()) return {};
  const std::string identity = IdentityOf(deviceJson, key);
  if (identity == expected) return {};
  const std::string is = identity.empty() ? "missing" : JsonString(identity);
  return Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Identity, "",
                         "checking the printer's identity",
                         "identity mismatch: " + key + " is " + is + ", expected " +
                             JsonString(expected) + "; the printer was not changed");
}

}  // namespace palvex::tasks
