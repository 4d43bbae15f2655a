// The files `palvex fleet backup DIR` writes: one per printer, named after its inventory
// name, so that the backups of one printer taken on different days have one name.
#ifndef PALVEX_CLI_FLEET_BACKUP_NAMES_H
#define PALVEX_CLI_FLEET_BACKUP_NAMES_H

#include <map>
#include <string>
#include <vector>

#include "cli/fleet/fleet_types.h"
#include "cli/fleet/inventory.h"

namespace palvex::fleet {

/// A file name for a printer name that is safe on every system: letters, digits, ".", "-"
/// and "_" are kept, any other byte becomes "_"; a leading or trailing "." becomes "_" (no
/// hidden file, no "..", none that Windows would cut short), a name that Windows keeps for
/// a device (CON, NUL, COM1, ...) gets a "_", and ".json" is added.
/// "counter 1" -> "counter_1.json", "../etc" -> "_._etc.json", "" -> "_.json".
std::string BackupFileName(const std::string& printerName);

/// Each printer's name to its file name. Two names that give one file name (compared
/// without case, as Windows and macOS compare names) add a problem on the later printer's
/// line, since one backup would replace the other.
std::map<std::string, std::string> BackupFileNames(const std::vector<Printer>& printers,
                                                   std::vector<LineProblem>* problems);

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_BACKUP_NAMES_H
