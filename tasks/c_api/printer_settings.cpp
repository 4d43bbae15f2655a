// The configuration tasks through palvex/printer.h: a backup taken, a profile applied (or
// checked) and a backup restored, each report handed out as the tool's JSON report.
#include <optional>
#include <string>

#include "palvex/version.h"
#include "printer_handle.h"
#include "tasks/apply_task.h"
#include "tasks/backup_task.h"
#include "tasks/profile.h"
#include "tasks/restore_task.h"
#include "tasks/settings_report.h"
#include "tasks/utc_time.h"

using palvex::printer::BadArgument;
using palvex::printer::HandOut;
using palvex::printer::RunOn;
using palvex::tasks::Outcome;
using palvex::tasks::Session;

namespace {

// An empty text counts as not given, so a caller may pass "" or null for the same effect.
std::string TextOr(const char* text, const char* otherwise) {
  return text && *text ? text : otherwise;
}

// A profile or backup refused before the printer is asked.
Outcome Refused(const char* doing, const std::string& why) {
  // The call name is left empty because no library call was made; `doing` and `why` carry the
  // explanation.
  return Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, palvex::tasks::FailedAt::Refused, "", doing,
                         why);
}

// The request of `options` (null: the defaults) without its wanted settings, or the
// failure of `call` for a null pattern.
Outcome RequestOf(const char* call, const PalvexPrinterApplyOptions* options,
                  palvex::tasks::ApplyRequest* request) {
  // The request keeps the values it was constructed with, its protected patterns included.
  if (!options) return {};
  request->check = options->check != 0;
  request->identityKey = TextOr(options->identityKey, palvex::tasks::kDefaultIdentityKey);
  request->expectedIdentity = TextOr(options->expectIdentity, "");
  // This option wins over a pattern list: with both given, the list is ignored and no pattern
  // stays protected.
  if (options->includeProtected) {
    request->protect.clear();
  } else if (options->protect && options->protectCount > 0) {
    // The caller's patterns replace the ones already in the request rather than adding to them. A
    // null list or a count of 0 does not get here and leaves those in force.
    request->protect.clear();
    for (size_t i = 0; i < options->protectCount; ++i) {
      // The request is half filled at this point; both callers return the failure without using
      // it.
      if (!options->protect[i]) {
        return BadArgument(call, "protected-key pattern number " + std::to_string(i));
      }
      request->protect.emplace_back(options->protect[i]);
    }
  }
  return {};
}

// The failure in one line, as the report's "error" gives it.
std::string ErrorLine(const Outcome& outcome) {
  // With a line L, a detail D and `doing` set to "writing", the result is "L: D, while writing".
  // Empty parts are dropped together with their separators.
  std::string line = outcome.Line();
  if (!outcome.detail.empty()) line += ": " + outcome.detail;
  if (!outcome.doing.empty()) line += ", while " + outcome.doing;
  return line;
}

// `check` is passed in because neither the session nor the outcome tells whether this was only a
// check. The error text is empty on success.
palvex::tasks::ReportContext ContextOf(const Session& session, const Outcome& outcome, bool check) {
  return {session.Address(), check, outcome.Ok() ? "" : ErrorLine(outcome)};
}

}  // namespace

extern "C" {

int32_t palvex_printer_backup(PalvexPrinter* printer, const char* identityKey,
                              const char* expectIdentity, char** json, PalvexPrinterError* error) {
  if (json) *json = nullptr;
  return RunOn(printer, "palvex_printer_backup", error, [&](Session& session) {
    if (!json) return BadArgument("palvex_printer_backup", "the output");
    const palvex::tasks::BackupRequest request{
        TextOr(identityKey, palvex::tasks::kDefaultIdentityKey), TextOr(expectIdentity, "")};
    palvex::tasks::Backup backup;
    Outcome outcome = palvex::tasks::TakeBackup(session, request, &backup);
    // Unlike apply and restore, a failed backup hands out no text.
    if (!outcome.Ok()) return outcome;
    // The time is taken after the printer was read, so it marks the end of the backup and not its
    // start.
    backup.created = palvex::tasks::UtcNow();
    backup.version = PALVEX_VERSION_STRING;
    *json = HandOut(palvex::tasks::BackupJson(backup));
    return outcome;
  });
}

int32_t palvex_printer_apply(PalvexPrinter* printer, const char* profile,
                             const PalvexPrinterApplyOptions* options, char** report,
                             PalvexPrinterError* error) {
  if (report) *report = nullptr;
  return RunOn(printer, "palvex_printer_apply", error, [&](Session& session) {
    if (!report) return BadArgument("palvex_printer_apply", "the output");
    if (!profile) return BadArgument("palvex_printer_apply", "the profile");
    palvex::tasks::ApplyRequest request;
    // The options are turned into a request before the profile is parsed, so a null pattern is
    // reported ahead of a faulty profile.
    Outcome given = RequestOf("palvex_printer_apply", options, &request);
    if (!given.Ok()) return given;
    std::string why;
    const std::optional<palvex::tasks::Changes> wanted = palvex::tasks::ParseProfile(profile, &why);
    // Returns before Apply, so a profile that cannot be parsed changes nothing on the printer.
    // `*report` stays null and the reason is found only in the error record.
    if (!wanted) return Refused("reading the profile", why);
    request.wanted = *wanted;
    const palvex::tasks::ApplyReport done = palvex::tasks::Apply(session, request);
    *report = HandOut(
        palvex::tasks::ApplyReportJson(done, ContextOf(session, done.outcome, request.check)));
    // The report was handed out whatever Apply came to, so a failing code can come with a filled
    // `*report`. The caller has to free it in both cases.
    return done.outcome;
  });
}

int32_t palvex_printer_restore(PalvexPrinter* printer, const char* backup,
                               const PalvexPrinterApplyOptions* options, uint32_t flags,
                               char** report, PalvexPrinterError* error) {
  if (report) *report = nullptr;
  return RunOn(printer, "palvex_printer_restore", error, [&](Session& session) {
    if (!report) return BadArgument("palvex_printer_restore", "the output");
    if (!backup) return BadArgument("palvex_printer_restore", "the backup");
    palvex::tasks::RestoreRequest request;
    // The options shared with apply go into the nested settings request; the two flags below
    // belong to the restore itself.
    Outcome given = RequestOf("palvex_printer_restore", options, &request.settings);
    if (!given.Ok()) return given;
    // The bits are tested separately, so both may be set at once. Other bits are ignored.
    request.settingsOnly = (flags & PALVEX_PRINTER_RESTORE_SETTINGS_ONLY) != 0;
    request.prune = (flags & PALVEX_PRINTER_RESTORE_PRUNE) != 0;
    std::string why;
    const std::optional<palvex::tasks::Backup> saved = palvex::tasks::ParseBackup(backup, &why);
    // Must come before `*saved` is read below, as the optional is empty after a parse failure.
    if (!saved) return Refused("reading the backup", why);
    const palvex::tasks::RestoreReport done = palvex::tasks::Restore(session, *saved, request);
    *report = HandOut(palvex::tasks::RestoreReportJson(done, ContextOf(session, done.outcome,
                                                                       request.settings.check)));
    // As with apply, the report is filled for a failed restore too and has to be freed.
    return done.outcome;
  });
}

}  // extern "C"
