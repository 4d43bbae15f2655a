// A printer's identity: the value at a key path that tells one unit from another (its
// serial number), recorded in backups and checked before a printer is changed, so that a
// swapped unit or an address that moved is not written to.
#ifndef PALVEX_TASKS_IDENTITY_H
#define PALVEX_TASKS_IDENTITY_H

#include <string>

#include "tasks/outcome.h"

namespace palvex::tasks {

/// The serial number's key path in the simulated printer's document.
constexpr const char* kDefaultIdentityKey = "Printer/SerialNumber";

/// The string at `key` in the device document; empty when it has none there (or no string).
std::string IdentityOf(const std::string& deviceJson, const std::string& key);

/// Success when `expected` is empty or the printer's identity; else a failure at
/// FailedAt::Identity whose detail says "identity mismatch: KEY is X, expected Y".
Outcome CheckIdentity(const std::string& deviceJson, const std::string& key,
                      const std::string& expected);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_IDENTITY_H
