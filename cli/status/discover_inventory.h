// What `palvex discover` writes: an inventory that `palvex fleet --inventory` reads as it
// is, or JSON lines; and the comparison with an earlier inventory (--against).
//
// Inventory lines: the address, a name (the identity where known, else the host and port),
// the identity as the field `fleet` checks (serial=, where known) and a comment that
// `fleet` skips:
//   tcp://192.0.2.20:9100   SIM00000001   serial=SIM00000001   # model=SIM-80 ready
//   # tcp://192.0.2.31:9100   open, not a printer: error -64: ...
#ifndef PALVEX_CLI_STATUS_DISCOVER_INVENTORY_H
#define PALVEX_CLI_STATUS_DISCOVER_INVENTORY_H

#include <string>
#include <vector>

#include "cli/fleet/inventory.h"
#include "cli/status/discover_run.h"

namespace palvex::status {

/// The inventory text of `found`: a line per printer, the others as comment lines after
/// them; `heading` (words without "#") first as a comment.
std::string InventoryText(const std::vector<Found>& found, const std::string& heading);

/// One JSON object a line: {"uri":..,"printer":true|false,"state":..,"statusByte":n,
/// "model":..,"identity":.. (when read),"why":.. (not a printer, or not identified)}.
std::string JsonLines(const std::vector<Found>& found);

/// A printer of an inventory, with the identity its line gives (serial=..., or in an
/// inventory written before that field "identity=..." in its comment), empty when none.
struct KnownPrinter {
  fleet::Printer printer;
  std::string identity;
};

/// The printers of an inventory text (fleet::ParseInventory), each with its identity.
std::vector<KnownPrinter> KnownPrinters(const std::string& text,
                                        std::vector<fleet::LineProblem>* problems);

struct Change {
  enum class Kind { New, Missing, Moved };
  Kind kind;
  std::string uri;   ///< where it is now (New, Moved) or was (Missing)
  std::string from;  ///< Moved: where the inventory had it
  std::string name;  ///< the inventory's name (Missing, Moved), the new line's (New)
  std::string identity;
};

/// A printer found at an address of the inventory is that printer, unless both identities
/// are known and differ. Of the others, one whose identity an inventory printer not found
/// at its own address has is Moved; the rest are New. Missing: a printer of the inventory
/// found neither at its address nor by identity, whose address was among `scanned` (one
/// outside the scan is not looked for). Addresses compare as ports::PrinterKeyOfAddress
/// keys them.
std::vector<Change> Compare(const std::vector<KnownPrinter>& known, const std::vector<Found>& found,
                            const std::vector<std::string>& scanned);

/// "new tcp://...  NAME  identity=..." / "missing ..." / "moved IDENTITY NAME from A to B".
std::string ChangeText(const Change& change);
/// {"change":"new"|"missing"|"moved","uri":..,"from":..,"name":..,"identity":..}
std::string ChangeJson(const Change& change);

}  // namespace palvex::status

#endif  // PALVEX_CLI_STATUS_DISCOVER_INVENTORY_H
