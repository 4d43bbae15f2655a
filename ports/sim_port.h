// The address "sim": the simulated printer in this process, on the machine's clock, as
// an owning port.
#ifndef PALVEX_PORTS_SIM_PORT_H
#define PALVEX_PORTS_SIM_PORT_H

#include <cstdint>

#include "palvex/ports/stream_port.h"
#include "sim/sim_printer.h"

namespace palvex::ports {

class SimPort final : public Port {
 public:
  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) override;
  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t timeoutMs) override;
  uint32_t PrepareSend() override;
  uint32_t BeginTransfer() override;
  uint32_t EndTransfer() override;

 private:
  palvex::sim::SimPrinter printer_;
};

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_SIM_PORT_H
