// Cuts the byte stream the engine writes into printer commands, as a printer's input
// buffer would: commands may arrive split over several writes or several in one write.
#ifndef PALVEX_SIM_COMMAND_DECODER_H
#define PALVEX_SIM_COMMAND_DECODER_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/sim_types.h"

namespace palvex::sim {

/// One decoded command. `function` is the function byte of DLE DC4, GS ( I / GS 8 I and
/// GS r commands; `payload` the bytes after it (for GS ( I / GS 8 I: m and the data; for
/// DLE DC4: the bytes after the function, suffix included).
struct DecodedCommand {
  CommandKind kind;
  Bytes bytes;
  uint8_t function = 0;
  Bytes payload;
};

class CommandDecoder {
 public:
  /// Largest length field accepted in a GS 8 I frame; a longer one is taken for noise so
  /// that a stray header cannot make the printer swallow everything after it.
  static constexpr uint32_t kMaxFrameLength = 0x4000000u;

  void Feed(const uint8_t* bytes, size_t count);
  /// The next complete command, or nothing while the bytes held start an unfinished one.
  /// Bytes that start no command come out as one Unknown command per run.
  std::optional<DecodedCommand> Next();

 private:
  enum class Match { Complete, Incomplete, NotACommand };
  Match TryDecode(size_t at, DecodedCommand* out, size_t* length) const;

  Bytes pending;
  size_t start = 0;  // bytes before start are consumed
};

}  // namespace palvex::sim

#endif  // PALVEX_SIM_COMMAND_DECODER_H
