// The vocabulary of the simulated printer: what it decodes, what it records, and how it
// can be told to misbehave.
#ifndef PALVEX_SIM_SIM_TYPES_H
#define PALVEX_SIM_SIM_TYPES_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace palvex::sim {

using Bytes = std::vector<uint8_t>;

/// What the printer made of the bytes it received.
enum class CommandKind {
  Reset,              ///< ESC @: no answer; ends the setting mode and any pending blocks
  ModeIn,             ///< DLE DC4 6 with data 0x01 0x03: enter the setting mode
  ModeOut,            ///< DLE DC4 6 with data 0x01 0x01: leave the setting mode
  RealTimeOther,      ///< any other DLE DC4 command (function 6/8 with other data: answered)
  DeviceInfoRequest,  ///< GS ( I function 49: m 0x01 asks for the length-prefixed form
  DeviceInfoWrite,    ///< GS 8 I function 50: a JSON text merged into the document
  BlockStore,         ///< GS 8 I function 51: store a named block
  BlockGet,           ///< GS ( I function 52: read a named block (hex or raw form)
  BlockDelete,        ///< GS ( I function 53: delete a named block
  BlockInfo,          ///< GS ( I function 54: the list of blocks as JSON
  DeviceInfoOther,    ///< a framed GS ( I / GS 8 I command with any other function: no answer
  TransmitStatus,     ///< GS r n: n 1 answers one status byte, n 81 "7B" text
  Ack,                ///< the byte 0x06: releases the next block of a multi-block answer
  Unknown,            ///< bytes that start no command (one record per run of such bytes)
};

/// The paper roll as the printer's sensors see it, reported in the status byte that GS r 1
/// answers: bits 0-1 the near-end sensor, bits 2-3 the end sensor (both bits of a pair set
/// when the sensor sees its condition).
enum class Paper {
  Ok,       ///< paper present and plenty of it: no sensor bit set
  NearEnd,  ///< the roll is nearly used up: bits 0-1 (0x03)
  Out,      ///< no paper: bits 2-3, and the near-end sensor's too (0x0F)
};

/// One command as received: its kind, its exact bytes and the clock value when its last
/// byte arrived.
struct ReceivedCommand {
  CommandKind kind;
  Bytes bytes;
  uint32_t atMs;
};

/// The IPort operations, for the call record and for forced port statuses.
enum class PortCall { Read, Write, PrepareSend, BeginTransfer, EndTransfer };

/// One IPort call: when it came (clock value), what it returned, the size or count it was
/// given (Read: buffer size; Write: byte count) and the count it reported back.
struct PortCallRecord {
  PortCall call;
  uint32_t atMs;
  uint32_t status;
  uint32_t given;
  uint32_t reported;
};

/// Chooses exchanges: the nth command (1-based) among those of `kind`, or among all
/// commands except ACKs and unknown bytes when `kind` is empty; and `times` matching
/// commands from there on (0: every later one too). Commands are counted from the moment
/// the fault is added; when several faults select a command, the first added wins.
struct ExchangeSelector {
  std::optional<CommandKind> kind;
  uint32_t nth = 1;
  uint32_t times = 1;

  static ExchangeSelector Command(uint32_t n) { return {std::nullopt, n, 1}; }
  static ExchangeSelector Of(CommandKind k, uint32_t n = 1) { return {k, n, 1}; }
  static ExchangeSelector EveryOf(CommandKind k) { return {k, 1, 0}; }
  static ExchangeSelector Every() { return {std::nullopt, 1, 0}; }
  ExchangeSelector& Times(uint32_t count) {
    times = count;
    return *this;
  }
};

/// How the printer misbehaves at a selected exchange. A fault on an ACK acts on the block
/// that the ACK releases: Silent and Garbage end the answer there (Silent an Endless one
/// too), Refuse does nothing.
struct Fault {
  enum class Kind {
    Silent,   ///< no answer at all (a multi-block answer stops there)
    Late,     ///< the answer comes `delayMs` after the command arrived
    Pieces,   ///< each block comes in pieces of `pieceSize` bytes, `pieceGapMs` apart;
              ///< every piece but a block's last is read with PALVEX_PORT_TIMEOUT
    Garbage,  ///< `garbage` instead of the answer (Babble: in pieces of `pieceSize`
              ///< bytes, `pieceGapMs` apart, as Pieces sends a block)
    Refuse,   ///< writes, stores, deletes, mode changes answer "1" instead of "0";
              ///< reads answer a frame without data
    Endless,  ///< a read's answer never ends: in place of each block, "more blocks follow"
              ///< blocks of its form with `pieceSize` data bytes ("0"), each `delayMs`
              ///< after the request or the ACK that releases it
    Twice,    ///< the block is sent twice, the copy right behind it
  };

  Kind kind = Kind::Silent;
  uint32_t delayMs = 0;
  size_t pieceSize = 1;
  uint32_t pieceGapMs = 0;
  Bytes garbage;  ///< what Garbage sends

  static Fault Of(Kind k) {
    Fault f;
    f.kind = k;
    return f;
  }
  static Fault Silent() { return Of(Kind::Silent); }
  static Fault Late(uint32_t ms) {
    Fault f = Of(Kind::Late);
    f.delayMs = ms;
    return f;
  }
  static Fault Pieces(size_t size, uint32_t gapMs = 0) {
    Fault f = Of(Kind::Pieces);
    f.pieceSize = size == 0 ? 1 : size;
    f.pieceGapMs = gapMs;
    return f;
  }
  static Fault Garbage(Bytes bytes = {0x55, 0xAA, 0x00}) {
    Fault f = Of(Kind::Garbage);
    f.garbage = std::move(bytes);
    return f;
  }
  static Fault Babble(Bytes bytes, size_t size, uint32_t gapMs) {
    Fault f = Garbage(std::move(bytes));
    f.pieceSize = size == 0 ? 1 : size;
    f.pieceGapMs = gapMs;
    return f;
  }
  static Fault Refuse() { return Of(Kind::Refuse); }
  static Fault Twice() { return Of(Kind::Twice); }
  static Fault Endless(size_t dataBytes, uint32_t everyMs) {
    Fault f = Of(Kind::Endless);
    f.pieceSize = dataBytes == 0 ? 1 : dataBytes;
    f.delayMs = everyMs;
    return f;
  }
};

/// A port status forced on the nth call (1-based, counted from when it is added) of one
/// IPort operation, for `times` calls (0: every later one). A forced Write takes `taken`
/// bytes (at most those given); a forced Read delivers nothing.
struct PortStatusFault {
  PortCall call;
  uint32_t nth = 1;
  uint32_t status = 0;
  uint32_t times = 1;
  uint32_t taken = 0;
};

}  // namespace palvex::sim

#endif  // PALVEX_SIM_SIM_TYPES_H
