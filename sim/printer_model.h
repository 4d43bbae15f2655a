// What the printer does with each command: its state changes and the answer blocks it
// sends, before any fault or timing is applied.
#ifndef PALVEX_SIM_PRINTER_MODEL_H
#define PALVEX_SIM_PRINTER_MODEL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/block_store.h"
#include "sim/command_decoder.h"
#include "sim/device_document.h"

namespace palvex::sim {

struct ModelSettings {
  size_t blockSize = 0;
  bool refuseWrites = false;
  bool plainFormOnly = false;
  uint8_t transmitStatus = 0x00;  ///< GS r 1's byte before the paper bits are added
  Paper paper = Paper::Ok;
  std::string transmitStatusText = "0";
};

class PrinterModel {
 public:
  /// The answer blocks to `command`, in order (empty: no answer). `refuse` makes writes,
  /// stores, deletes and mode changes answer "1" and reads answer a frame without data.
  std::vector<Bytes> Answer(const DecodedCommand& command, bool refuse);

  ModelSettings settings;
  DeviceDocument document;
  BlockStore blocks;
  bool settingMode = false;

 private:
  std::vector<Bytes> RealTime(const DecodedCommand& command, bool refuse);
  std::vector<Bytes> DeviceInfo(const DecodedCommand& command, bool refuse) const;
  Bytes WriteDocument(const DecodedCommand& command, bool refuse);
  Bytes StoreBlock(const DecodedCommand& command, bool refuse);
  std::vector<Bytes> GetBlock(const DecodedCommand& command, bool refuse) const;
  Bytes DeleteBlock(const DecodedCommand& command, bool refuse);
  std::vector<Bytes> BlockList(bool refuse) const;
  std::vector<Bytes> TransmitStatus(const DecodedCommand& command) const;
};

}  // namespace palvex::sim

#endif  // PALVEX_SIM_PRINTER_MODEL_H
