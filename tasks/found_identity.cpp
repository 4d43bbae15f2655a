#include "tasks/found_identity.h"

#include <optional>

#include <picojson.h>

#include "tasks/device_tasks.h"
#include "tasks/json_text.h"

namespace palvex::tasks {
namespace {

// The string at `path`, or empty when there is none (a missing member, another type).
std::string StringAt(const std::string& json, const char* path) {
  const std::optional<std::string> found = JsonAt(json, path);
  if (!found) return "";
  picojson::value value;
  if (!picojson::parse(value, *found).empty() || !value.is<std::string>()) return "";
  return value.get<std::string>();
}

}  // namespace

FoundIdentity IdentityOfDocument(const std::string& deviceJson) {
  return {StringAt(deviceJson, kModelKey), StringAt(deviceJson, kIdentityKey)};
}

Outcome ReadIdentity(Session& session, FoundIdentity* found) {
  *found = FoundIdentity{};
  std::string json;
  Outcome read = ReadDeviceInfo(session, &json);
  if (read.Ok()) *found = IdentityOfDocument(json);
  return read;
}

}  // namespace palvex::tasks
