// The operations the web page asks of a printer, each a sequence of library calls on one
// engine whose outcome says which call failed. They run on the printer's worker.
#ifndef PALVEX_CLI_SERVE_PRINTER_OPERATIONS_H
#define PALVEX_CLI_SERVE_PRINTER_OPERATIONS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/serve/outcome.h"
#include "palvex/palvex.h"

namespace palvex::serve {

/// How the operations treat the printer's setting mode and block sizes.
struct OperationSettings {
  bool modeSwitch = true;  ///< writes and block operations run inside the setting mode
  uint32_t firstBlockBuffer = 1u << 20;  ///< first buffer for a block read (its wait too)
};

using Changes = std::vector<std::pair<std::string, std::string>>;

/// Load, then the device document as JSON text.
Outcome ReadDevice(IPalvex* engine);
/// Puts each change into an emptied change document (loading first when nothing is
/// loaded) and writes it with SetDeviceInfo; success only when the printer accepted.
/// A change that cannot be put leaves nothing behind in the change document.
Outcome WriteChanges(IPalvex* engine, const Changes& changes, const OperationSettings& settings);
/// GetBlockDataInfo: the block list as JSON text.
Outcome ReadBlockList(IPalvex* engine, const OperationSettings& settings);
/// GetBlockData (hexadecimal form): the block's bytes.
Outcome ReadBlock(IPalvex* engine, const std::string& name1, const std::string& name2,
                  const OperationSettings& settings);
/// SetBlockData with the wait derived from the size.
Outcome StoreBlock(IPalvex* engine, const std::string& name1, const std::string& name2,
                   const std::vector<uint8_t>& bytes, const OperationSettings& settings);
/// DeleteBlockData.
Outcome DeleteBlock(IPalvex* engine, const std::string& name1, const std::string& name2,
                    const OperationSettings& settings);
/// ModeIn or ModeOut alone.
Outcome SwitchMode(IPalvex* engine, bool in);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_PRINTER_OPERATIONS_H
