/*
 * Brings a printer's settings to the wanted values and reports what became of each key. Apply
 * loads the device document, checks the identity, lets PlanProfile give each key a state, writes
 * the WouldChange keys in one go and has Verify load the document again to settle those states.
 * The ApplyReport is filled along the way, so an early return still carries what is known by then.
 * A failed mode-out from any step is carried forward whenever a later outcome replaces an earlier
 * one.
 */
#include "tasks/apply_task.h"

#include <utility>

#include "tasks/device_tasks.h"
#include "tasks/json_text.h"

namespace palvex::tasks {
namespace {

// Keeps the first failed mode-out of the steps in `into`.
void KeepModeOut(Outcome* into, const Outcome& step) {
  if (!into->LeftInSettingMode()) into->modeOut = step.modeOut;
}

Changes WritesOf(const std::vector<KeyOutcome>& keys) {
  Changes writes;
  for (const KeyOutcome& key : keys) {
    if (key.state == KeyState::WouldChange) writes.emplace_back(key.key, key.wanted);
  }
  return writes;
}

// Loads again and marks each written key Changed when it reads back with its value, else
// Failed; every written key Failed when the load fails (its outcome is returned).
Outcome Verify(Session& session, ApplyReport* report) {
  std::string after;
  Outcome read = ReadDeviceInfo(session, &after);
  for (KeyOutcome& key : report->keys) {
    if (key.state != KeyState::WouldChange) continue;
    const auto now = read.Ok() ? JsonAt(after, key.key) : std::nullopt;
    // Both sides are JSON text, so a wanted 5 matches the string "5" in the document but not the
    // number 5. A key that is absent after the write is Failed too.
    key.state = now && *now == JsonString(key.wanted) ? KeyState::Changed : KeyState::Failed;
    if (key.state == KeyState::Changed) report->changed = true;
  }
  if (read.Ok()) read.doing = "verifying the changes";
  return read;
}

}  // namespace

ApplyReport Apply(Session& session, const ApplyRequest& request) {
  ApplyReport report;
  // Keys start as Failed so that a return before the plan exists, such as a failed load or an
  // identity mismatch, still reports each wanted key.
  for (const auto& [key, value] : request.wanted) {
    report.keys.push_back({key, "", value, KeyState::Failed});
  }
  std::string before;
  report.outcome = ReadDeviceInfo(session, &before);
  if (!report.outcome.Ok()) return report;
  report.identity = IdentityOf(before, request.identityKey);
  Outcome identity = CheckIdentity(before, request.identityKey, request.expectedIdentity);
  if (!identity.Ok()) {
    // The fresh outcome knows nothing of the load's mode-out, so it is copied over before
    // report.outcome is replaced.
    KeepModeOut(&identity, report.outcome);
    report.outcome = identity;
    return report;
  }
  std::string error;
  auto plan = PlanProfile(before, request.wanted, request.protect, &error);
  if (!plan) {
    Outcome refused = Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Refused, "",
                                      "checking the wanted settings", error);
    KeepModeOut(&refused, report.outcome);
    report.outcome = refused;
    return report;
  }
  report.keys = std::move(*plan);
  const Changes writes = WritesOf(report.keys);
  // A dry run returns here with its keys still WouldChange, which is how the caller sees what a
  // real run would write.
  if (request.check || writes.empty()) return report;

  // Set before the call, so it stays true when the write fails.
  report.wrote = true;
  Outcome written = WriteChanges(session, writes);
  KeepModeOut(&report.outcome, written);
  // Runs even after a failed write, because the printer may have taken some of the values; keys
  // can therefore be Changed while the outcome is a failure.
  Outcome verified = Verify(session, &report);
  KeepModeOut(&report.outcome, verified);
  // Saved here because the assignments below replace the whole outcome, its modeOut included.
  const int32_t modeOut = report.outcome.modeOut;
  // The write's failure comes first, since a failed read or a differing value afterwards may just
  // follow from it.
  if (!written.Ok()) {
    report.outcome = written;
  } else if (!verified.Ok()) {
    report.outcome = verified;
  } else if (!KeysIn(report, KeyState::Failed).empty()) {
    report.outcome =
        Outcome::Failed(PALVEX_ERROR_WRITE_REFUSED, FailedAt::Library, "SetDeviceInfo",
                        "verifying the changes",
                        "read back with other values: " + KeysIn(report, KeyState::Failed));
  }
  report.outcome.modeOut = modeOut;
  return report;
}

std::string KeysIn(const ApplyReport& report, KeyState state) {
  std::string keys;
  for (const KeyOutcome& key : report.keys) {
    if (key.state != state) continue;
    if (!keys.empty()) keys += ", ";
    keys += key.key;
  }
  return keys;
}

}  // namespace palvex::tasks
