// The inventory of `palvex fleet`: the printers to work on, one a line.
//
//   # shop 12
//   tcp://10.1.12.20          counter 1
//   tcp://10.1.12.21:9100     counter 2
//   serial:/dev/ttyUSB0?baud=115200
//   tcp://10.1.12.22          kitchen     serial=SN00012
//
// A line holds a port address and, after white space, optionally a name (the rest of the
// line; the address when none is given) and, as its last word, optionally the identity
// expected there (`serial=VALUE`): a printer that reports another is not touched. "#" at
// the start of a line or after white space begins a comment; blank lines are skipped.
// Addresses and names must be distinct ("sim" may repeat: each is a printer of its own);
// two spellings of one printer's address (tcp://10.0.0.1 and tcp://10.0.0.1:9100) are the
// same address.
#ifndef PALVEX_CLI_FLEET_INVENTORY_H
#define PALVEX_CLI_FLEET_INVENTORY_H

#include <cstddef>
#include <string>
#include <vector>

#include "cli/fleet/fleet_types.h"

namespace palvex::fleet {

/// The field of an inventory line that gives the identity expected: `serial=VALUE`.
constexpr const char* kIdentityField = "serial=";

/// A line that cannot be used, with the reason.
struct LineProblem {
  size_t line;
  std::string words;
};

/// The printers of an inventory text, in order. Every bad line is added to `*problems`
/// (an empty inventory too, as line 0); the printers are to be used only when none was.
std::vector<Printer> ParseInventory(const std::string& text, std::vector<LineProblem>* problems);

/// Adds a problem for every printer whose address (in any spelling) or name an earlier one
/// already has.
void CheckDistinct(const std::vector<Printer>& printers, std::vector<LineProblem>* problems);

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_INVENTORY_H
