// The simulated printer's paper state: the sensor bits it sets in its status byte, and
// the names the tool gives it (palvex sim --paper).
#ifndef PALVEX_SIM_PAPER_H
#define PALVEX_SIM_PAPER_H

#include <cstdint>
#include <optional>
#include <string>

#include "sim/sim_types.h"

namespace palvex::sim {

/// The bits of the GS r 1 status byte for `paper`: 0x00, 0x03 (near-end sensor, bits 0-1),
/// 0x0F (end sensor, bits 2-3, with the near-end sensor's).
uint8_t PaperBits(Paper paper);

/// "ok", "near-end", "out".
const char* PaperName(Paper paper);

/// The paper state a name gives; nothing for another text.
std::optional<Paper> PaperOfName(const std::string& name);

}  // namespace palvex::sim

#endif  // PALVEX_SIM_PAPER_H
