// How `palvex sim` sets up the printers it serves: their document, their blocks, and the
// ways they misbehave on request (for trying a host's error handling).
#ifndef PALVEX_CLI_SIM_SIM_SETUP_H
#define PALVEX_CLI_SIM_SIM_SETUP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_types.h"

namespace palvex::sim {
class SimPrinter;
}

namespace palvex::cli {

/// What the command line asks of the simulated printer.
struct SimSetup {
  std::string documentFile;   ///< the device document (a JSON object); empty: the default
  std::string blocksDir;      ///< blocks to start with: DIR/NAME1/NAME2 holds a block's bytes
  size_t blockSize = 0;       ///< data bytes per answer block; 0: one block per answer
  size_t pieceSize = 0;       ///< answers come in pieces of this many bytes; 0: whole
  uint32_t pieceGapMs = 0;    ///< pause between pieces
  uint32_t delayMs = 0;       ///< time from a command to its answer
  bool refuseWrites = false;  ///< refuse device-information writes, block stores and deletes
  /// Commands never answered, by their names in sim/command_names.h.
  std::vector<std::string> silentOn;
  /// Commands refused (sim::Fault::Refuse), by the same names.
  std::vector<std::string> refuseOn;
  std::string paper = "ok";  ///< the paper state to start with: ok, near-end, out
  /// Later paper states, each "N:STATE": STATE once N more commands have been answered.
  std::vector<std::string> paperChanges;
};

/// A SimSetup with its files read and checked, ready to be applied to any number of
/// printers.
class SimPlan {
 public:
  /// Throws Failure: ExitCode::File for a file or folder that cannot be read,
  /// ExitCode::Usage for a document that is no JSON object, a name that names no command or
  /// a paper state of no known name.
  explicit SimPlan(const SimSetup& setup);

  /// Sets up `printer`; throws nothing but std::bad_alloc.
  void ApplyTo(sim::SimPrinter& printer) const;

 private:
  struct Block {
    std::string name1;
    std::string name2;
    std::vector<uint8_t> data;
  };
  struct PaperChange {
    uint32_t afterCommands;
    sim::Paper paper;
  };
  SimSetup setup;
  sim::Paper paper = sim::Paper::Ok;
  std::vector<PaperChange> paperChanges;
  std::string document;
  std::vector<Block> blocks;
};

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SIM_SIM_SETUP_H
