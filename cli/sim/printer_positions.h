// A list of printer positions on the command line ("0,5,10-12"): which of the printers
// that `palvex sim` serves misbehave.
#ifndef PALVEX_CLI_SIM_PRINTER_POSITIONS_H
#define PALVEX_CLI_SIM_PRINTER_POSITIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace palvex::cli {

/// Parses comma-separated positions and ranges FROM-TO (both ends included), each below
/// `count`; the result has `count` entries, true where a position was named. Nothing on
/// a bad text, with the reason in `*error`.
std::optional<std::vector<bool>> ParsePrinterPositions(const std::string& text, size_t count,
                                                       std::string* error);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SIM_PRINTER_POSITIONS_H
