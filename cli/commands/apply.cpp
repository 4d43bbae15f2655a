// apply: a profile's wanted settings written where the printer differs, then verified.
#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/open_session.h"
#include "cli/support/settings_guards.h"
#include "tasks/apply_task.h"
#include "tasks/profile.h"

namespace palvex::cli {

// Parses the profile before opening the session, so a malformed profile ends as a usage error
// naming its file and no session is opened; that one session then serves both the apply and the
// closing report.
void RunApply(const GlobalOptions& global, const ApplyOptions& options) {
  std::string error;
  const auto wanted = tasks::ParseProfile(ReadText(options.profile), &error);
  if (!wanted) throw UsageFailure(options.profile + ": " + error);
  tasks::ApplyRequest request = RequestOf(options.guards, options.check);
  // RequestOf is given the guards and --check but not the profile, so the wanted settings must be
  // added before Apply.
  request.wanted = *wanted;
  auto session = OpenSession(global);
  const tasks::ApplyReport report = tasks::Apply(*session, request);
  FinishSettings(*session, report, nullptr, {options.json, options.diff, options.check},
                 options.guards);
}

}  // namespace palvex::cli
