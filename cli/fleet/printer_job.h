// The operation `palvex fleet` carries out on each printer: open its port, create an
// engine on it, do the work through the library's exports, end the engine, close the
// port. The steps and their setting-mode handling are those of the single-printer
// commands (palvex info, get, set, block put, block delete).
#ifndef PALVEX_CLI_FLEET_PRINTER_JOB_H
#define PALVEX_CLI_FLEET_PRINTER_JOB_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/fleet/fleet_types.h"

namespace palvex::fleet {

struct Operation {
  enum class Kind { Info, Get, Set, BlockPut, BlockDelete };
  Kind kind = Kind::Info;
  std::vector<std::string> keys;                              ///< Get: key paths
  std::vector<std::pair<std::string, std::string>> changes;   ///< Set: key path, value
  std::string name1;                                          ///< BlockPut, BlockDelete
  std::string name2;
  std::shared_ptr<const std::vector<uint8_t>> data;           ///< BlockPut: the bytes
  uint32_t putTimeoutMs = 0;  ///< BlockPut: the wait for the answer; 0: from the size
  bool modeSwitch = true;     ///< Set and the block operations inside the setting mode

  /// "info", "get", "set", "block put", "block delete".
  std::string Name() const;
};

/// Runs `operation` on `printer` and says how it went: Ok, or Failed with the result
/// code, its words and the step that failed. Info gives the device information as its
/// values, Get an object of each key path and its value (a string, or the JSON found
/// there). Throws nothing but std::bad_alloc.
PrinterResult RunPrinterJob(const Operation& operation, const Printer& printer);

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_PRINTER_JOB_H
