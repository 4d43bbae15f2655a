// What `palvex discover --identify` records of a printer: its model and an identity that
// stays with the printer when its address changes, read at the identity key that backup,
// apply and restore use by default (tasks/identity.h).
#ifndef PALVEX_TASKS_FOUND_IDENTITY_H
#define PALVEX_TASKS_FOUND_IDENTITY_H

#include <string>

#include "tasks/identity.h"
#include "tasks/outcome.h"
#include "tasks/session.h"

namespace palvex::tasks {

/// The key paths read: the model, and the default identity key.
constexpr const char* kModelKey = "Printer/Model";
constexpr const char* kIdentityKey = kDefaultIdentityKey;

struct FoundIdentity {
  std::string model;     ///< empty when the document has no string there
  std::string identity;  ///< empty when the document has no string there
};

/// The model and identity in a device document's JSON text.
FoundIdentity IdentityOfDocument(const std::string& deviceJson);

/// Loads the device information (ReadDeviceInfo) and takes the model and identity from it.
Outcome ReadIdentity(Session& session, FoundIdentity* found);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_FOUND_IDENTITY_H
