#include "cli/serve/settings_routes.h"

#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cli/serve/json_answers.h"
#include "palvex/version.h"
#include "tasks/utc_time.h"
#include "tasks/apply_task.h"
#include "tasks/backup_file.h"
#include "tasks/backup_task.h"
#include "tasks/json_text.h"
#include "tasks/profile.h"
#include "tasks/protected_keys.h"
#include "tasks/restore_task.h"
#include "tasks/settings_report.h"

namespace palvex::serve {
namespace {

constexpr const char* kLeftInSettingModeHeader = "X-Palvex-Left-In-Setting-Mode";
constexpr size_t kMaxIdentityBytes = 255;

void Answer(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body, kJsonContentType);
}

void BadRequest(httplib::Response& response, const std::string& words) {
  Answer(response, 400, ServerErrorBody("bad-request", words));
}

// An outcome body with more members after its own, on failure too: what apply and restore
// did matters most when they failed half-way.
std::string WithMembers(std::string body, const std::string& members) {
  body.pop_back();
  return body + "," + tasks::ValidUtf8(members) + "}";
}

// A file name of letters, digits, "-", "_" and "." only, so that nothing the printer
// sent reaches the header unfiltered.
std::string FileName(const std::string& identity, size_t printer) {
  std::string name = identity.empty() ? "printer" + std::to_string(printer) : identity;
  for (char& c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) c = '_';
  }
  return "backup_" + name.substr(0, 64) + ".json";
}

size_t PrinterIndex(const httplib::Request& request) {
  return request.has_param("printer") ? std::stoul(request.get_param_value("printer")) : 0;
}

void AddBackupRoute(httplib::Server& server, ApiContext& context) {
  server.Get("/api/backup", [&context](const httplib::Request& request,
                                       httplib::Response& response) {
    ServedPrinter* printer = PrinterOf(context, request, response);
    if (!printer) return;
    auto backup = std::make_shared<tasks::Backup>();
    auto take = [backup](tasks::Session& session) {
      JobResult result;
      result.outcome = tasks::TakeBackup(session, {}, backup.get());
      backup->created = tasks::UtcNow();
      backup->version = PALVEX_VERSION_STRING;
      if (result.outcome.Ok()) result.json = tasks::BackupJson(*backup);
      return result;
    };
    const size_t index = PrinterIndex(request);
    RunOperation(context, *printer, request, "Backup", take, response,
                 [backup, index](const JobResult& result, httplib::Response& r) {
                   if (!result.Succeeded()) {
                     Answer(r, HttpStatusFor(result), OutcomeBody("Backup", result));
                     return;
                   }
                   // The file as `palvex backup` writes it; whether its blocks were saved,
                   // and why not, is in the file itself.
                   r.status = 200;
                   r.set_header("Content-Disposition", "attachment; filename=\"" +
                                                           FileName(backup->identity, index) +
                                                           "\"");
                   if (result.outcome.LeftInSettingMode()) {
                     r.set_header(kLeftInSettingModeHeader, LeftInSettingModeJson(result.outcome));
                   }
                   r.set_content(result.json, kJsonContentType);
                 });
  });
}

// What an upload asks for: a profile's settings, or a backup to restore.
struct Wanted {
  std::optional<tasks::Changes> profile;
  std::optional<tasks::Backup> backup;
};

// The uploaded profile or backup; nothing after answering 415 for a body that is not sent
// as JSON, or 400 with why it is refused (before the printer is asked anything). A form's
// body would also be read as query parameters, so that it could tick includeProtected.
std::optional<Wanted> WantedOf(const httplib::Request& request, httplib::Response& response) {
  const std::string type = request.get_header_value("Content-Type");
  if (type.substr(0, type.find(';')) != "application/json") {
    Answer(response, 415,
           ServerErrorBody("unsupported", "send the profile or backup as application/json"));
    return std::nullopt;
  }
  std::string error;
  Wanted wanted;
  if (tasks::IsBackup(request.body)) {
    wanted.backup = tasks::ParseBackup(request.body, &error);
    if (!wanted.backup) {
      BadRequest(response, "the backup is refused: " + error);
      return std::nullopt;
    }
  } else {
    wanted.profile = tasks::ParseProfile(request.body, &error);
    if (!wanted.profile) {
      BadRequest(response, "the profile is refused: " + error);
      return std::nullopt;
    }
  }
  return wanted;
}

// A yes-or-no query parameter: absent or "0" is no, "1" yes; nothing after answering 400.
std::optional<bool> FlagOf(const httplib::Request& request, const char* name,
                           httplib::Response& response) {
  if (!request.has_param(name)) return false;
  const std::string value = request.get_param_value(name);
  if (value == "0" || value == "1") return value == "1";
  BadRequest(response, std::string(name) + " is 0 or 1");
  return std::nullopt;
}

// The guards of the query: includeProtected=1 (the protected keys may change too),
// identity=VALUE (the printer's identity must be that, as it was when the page checked);
// nothing after answering 400.
std::optional<tasks::ApplyRequest> RequestOf(const httplib::Request& request, bool check,
                                             httplib::Response& response) {
  const std::optional<bool> includeProtected = FlagOf(request, "includeProtected", response);
  if (!includeProtected) return std::nullopt;
  tasks::ApplyRequest apply;
  apply.check = check;
  if (*includeProtected) apply.protect.clear();
  apply.expectedIdentity = request.get_param_value("identity");
  if (apply.expectedIdentity.size() > kMaxIdentityBytes) {
    BadRequest(response, "identity holds at most 255 bytes");
    return std::nullopt;
  }
  return apply;
}

// The keys of the default protected list that change, or would: those that identify the
// unit or place it on the network.
std::string ProtectedChangesJson(const tasks::ApplyReport& report) {
  const tasks::KeyPatterns defaults = tasks::DefaultProtectedKeys();
  std::string list;
  for (const tasks::KeyOutcome& key : report.keys) {
    const bool changes =
        key.state == tasks::KeyState::Changed || key.state == tasks::KeyState::WouldChange;
    if (changes && tasks::MatchesAny(defaults, key.key)) {
      list += (list.empty() ? "" : ",") + tasks::JsonString(key.key);
    }
  }
  return "[" + list + "]";
}

std::string ErrorWords(const tasks::Outcome& outcome) {
  if (outcome.Ok()) return "";
  return outcome.Line() + (outcome.detail.empty() ? "" : ": " + outcome.detail);
}

// The job that checks or applies an upload: the report as JSON (settings_report.h) and the
// protected keys that change, in the result's json as members of the answer.
ServedPrinter::Job SettingsJob(std::shared_ptr<const Wanted> wanted, tasks::ApplyRequest apply,
                               bool settingsOnly, std::string port) {
  return [wanted, apply, settingsOnly, port](tasks::Session& session) {
    JobResult result;
    tasks::ReportContext context{port, apply.check, ""};
    std::string report;
    std::string protectedChanges;
    if (wanted->backup) {
      tasks::RestoreRequest restore;
      restore.settings = apply;
      restore.settingsOnly = settingsOnly;
      const tasks::RestoreReport done = tasks::Restore(session, *wanted->backup, restore);
      result.outcome = done.outcome;
      context.error = ErrorWords(done.outcome);
      report = tasks::RestoreReportJson(done, context);
      protectedChanges = ProtectedChangesJson(done.settings);
    } else {
      tasks::ApplyRequest request = apply;
      request.wanted = *wanted->profile;
      const tasks::ApplyReport done = tasks::Apply(session, request);
      result.outcome = done.outcome;
      context.error = ErrorWords(done.outcome);
      report = tasks::ApplyReportJson(done, context);
      protectedChanges = ProtectedChangesJson(done);
    }
    result.json = "\"kind\":" + std::string(wanted->backup ? "\"backup\"" : "\"profile\"") +
                  ",\"check\":" + (apply.check ? "true" : "false") +
                  ",\"protectedChanges\":" + protectedChanges + ",\"report\":" + report;
    return result;
  };
}

// An identity that is not the one checked is a conflict with what the caller saw; a
// refused profile is the caller's mistake.
int SettingsStatus(const JobResult& result) {
  if (result.notRun) return HttpStatusFor(result);
  if (result.outcome.at == tasks::FailedAt::Identity) return 409;
  if (result.outcome.at == tasks::FailedAt::Refused) return 400;
  return HttpStatusFor(result);
}

void AddSettingsRoute(httplib::Server& server, ApiContext& context, bool check) {
  const char* path = check ? "/api/settings/check" : "/api/settings/apply";
  server.Post(path, [&context, check](const httplib::Request& request,
                                      httplib::Response& response) {
    ServedPrinter* printer = PrinterOf(context, request, response);
    if (!printer) return;
    std::optional<Wanted> wanted = WantedOf(request, response);
    if (!wanted) return;
    const std::optional<tasks::ApplyRequest> apply = RequestOf(request, check, response);
    const std::optional<bool> settingsOnly = FlagOf(request, "settingsOnly", response);
    if (!apply || !settingsOnly) return;
    const std::string operation = check ? "Check" : wanted->backup ? "Restore" : "Apply";
    auto shared = std::make_shared<const Wanted>(std::move(*wanted));
    RunOperation(context, *printer, request, operation,
                 SettingsJob(shared, *apply, *settingsOnly, printer->Uri()), response,
                 [operation](const JobResult& result, httplib::Response& r) {
                   const std::string body = OutcomeBody(operation, result);
                   Answer(r, SettingsStatus(result),
                          result.notRun ? body : WithMembers(body, result.json));
                 });
  });
}

}  // namespace

void AddSettingsRoutes(httplib::Server& server, ApiContext& context) {
  AddBackupRoute(server, context);
  AddSettingsRoute(server, context, true);
  AddSettingsRoute(server, context, false);
}

}  // namespace palvex::serve
