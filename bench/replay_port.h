// ReplayPort: a port that does no work of its own. It hands out answers prepared before
// the measurement, picked by the kind of request that was written, so that what a
// benchmark measures is the library's cost and the copy into the engine's read buffer
// that any port must make.
//
// Read delivers the current answer block in pieces of at most the buffer size: status 0
// with the last bytes of a block, PALVEX_PORT_TIMEOUT with earlier pieces (as a printer
// line delivers a long answer); the next block of a multi-block answer comes after the
// ACK byte. Write takes every byte at once.
#ifndef PALVEX_BENCH_REPLAY_PORT_H
#define PALVEX_BENCH_REPLAY_PORT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "palvex/port.h"

namespace bench {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<Bytes>;

enum class Request {
  SettingMode,   ///< DLE DC4 (mode in and out)
  DeviceInfo,    ///< function 49
  WriteInfo,     ///< function 50
  StoreBlock,    ///< function 51
  ReadBlockHex,  ///< function 52, hexadecimal form
  ReadBlockRaw,  ///< function 52, plain bytes
  DeleteBlock,   ///< function 53
  BlockList,     ///< function 54
  Count
};

class ReplayPort final : public IPort {
 public:
  ReplayPort();
  void SetAnswer(Request request, Blocks blocks);

  void* DeletingDestructor(uint32_t flags) override;
  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) override;
  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t timeoutMs) override;
  uint32_t PrepareSend() override { return PALVEX_PORT_OK; }
  uint32_t BeginTransfer() override { return PALVEX_PORT_OK; }
  uint32_t EndTransfer() override { return PALVEX_PORT_OK; }

 private:
  void Start(const uint8_t* bytes, uint32_t count);

  std::vector<Blocks> answers_;
  const Blocks* current_ = nullptr;  // the answer being read, null when none
  size_t block_ = 0;                 // its block being read
  size_t offset_ = 0;                // bytes of that block already read
  bool awaitingAck_ = false;
  uint64_t rest_ = 0;  // bytes of the current command still to be written
};

}  // namespace bench

#endif  // PALVEX_BENCH_REPLAY_PORT_H
