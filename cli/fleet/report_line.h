// The report of `palvex fleet`: one JSON object a line for each printer, and reading a
// report back to run again on the printers that did not succeed.
//
//   {"name":"counter 1","uri":"tcp:\/\/10.1.12.20","status":"ok","result":1,
//    "words":"success","ms":171,"values":{"Setting\/Density":"2"}}
//   {"name":"counter 2","uri":"tcp:\/\/10.1.12.21:9100","status":"failed","result":-64,
//    "words":"the printer did not answer in time","step":"Load","ms":30112}
//   {"name":"counter 3","uri":"tcp:\/\/10.1.12.22","status":"not-run","result":null,
//    "words":"not run: the run was interrupted","ms":0}
//
//   {"name":"bar","uri":"tcp:\/\/10.1.12.23","status":"ok","result":1,"words":"success",
//    "ms":240,"serial":"SN0023","identity":"SN0023","changed":true,"keys":[{"key":
//    "Setting\/Density","outcome":"changed","before":"2","after":"5"}]}
//
// "step" and "detail" appear on failures only, "values" only for the operations that
// read some (info, get, status). "serial" is the identity the inventory expects, "identity"
// the printer's where it was read; "file" the backup written; apply gives "changed" and
// every wanted key's outcome, diff "drifted" and the keys that differ from the profile
// (status "mismatch": neither, the printer was not touched). Strings are written by the one
// JSON writer of the printer tasks (picojson's escaping, "/" as "\/").
#ifndef PALVEX_CLI_FLEET_REPORT_LINE_H
#define PALVEX_CLI_FLEET_REPORT_LINE_H

#include <string>
#include <vector>

#include "cli/fleet/fleet_types.h"
#include "cli/fleet/inventory.h"

namespace palvex::fleet {

/// The report line of one printer, without the line end.
std::string ReportLine(const PrinterResult& result);

/// The printers of a report to run again, in the report's order, each with its report line
/// number and the identity its line expects ("serial"): those whose status is not "ok", and
/// those "ok" with "leftInSettingMode" (the work was done, but the printer may still be in
/// its setting mode; running it again repeats the work and ends by leaving the setting
/// mode). Lines that are no report line are added to
/// `*problems`.
std::vector<Printer> PrintersToRetry(const std::string& report, std::vector<LineProblem>* problems);

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_REPORT_LINE_H
