/*
 * Turns a byte stream into commands by matching prefixes. Feed appends to a buffer, and Next asks
 * TryDecode what begins at the first unread byte: a complete command is consumed and returned, an
 * unfinished one stays until more bytes arrive, and bytes that begin nothing are gathered as
 * noise. Call Next until it gives nothing after each Feed, as one write may hold several commands.
 */
#include "sim/command_decoder.h"

#include <iterator>

namespace palvex::sim {
namespace {

constexpr uint8_t kEsc = 0x1B, kDle = 0x10, kDc4 = 0x14, kGs = 0x1D, kAck = 0x06;
// What follows the two data bytes of a DLE DC4 function 6 or 8 command.
constexpr uint8_t kRealTimeSuffix[] = {0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08};
// 3 header bytes, 2 data bytes and the 7 suffix bytes: 12 in all.
constexpr size_t kRealTimeLength = 3 + 2 + sizeof kRealTimeSuffix;

CommandKind DeviceInfoKind(uint8_t function) {
  switch (function) {
    case 49: return CommandKind::DeviceInfoRequest;
    case 50: return CommandKind::DeviceInfoWrite;
    case 51: return CommandKind::BlockStore;
    case 52: return CommandKind::BlockGet;
    case 53: return CommandKind::BlockDelete;
    case 54: return CommandKind::BlockInfo;
    default: return CommandKind::DeviceInfoOther;
  }
}

// Needs kRealTimeLength bytes, as the suffix check reads up to b[11]. With function 6 and the full
// suffix, data 01 03 is ModeIn and 01 01 is ModeOut; other combinations are RealTimeOther.
CommandKind RealTimeKind(const Bytes& b) {
  bool suffix = true;
  for (size_t i = 0; i < sizeof kRealTimeSuffix; ++i) suffix &= b[5 + i] == kRealTimeSuffix[i];
  if (b[2] == 6 && suffix && b[3] == 0x01 && b[4] == 0x03) return CommandKind::ModeIn;
  if (b[2] == 6 && suffix && b[3] == 0x01 && b[4] == 0x01) return CommandKind::ModeOut;
  return CommandKind::RealTimeOther;
}

}  // namespace

void CommandDecoder::Feed(const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  // Drop what was consumed before growing, so the buffer holds only unread bytes.
  if (start != 0) {
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(start));
    start = 0;
  }
  pending.insert(pending.end(), bytes, bytes + count);
}

// Judges the bytes at `at`, which must lie inside the buffer because p[0] is read unchecked. `out`
// and `length` are set only on Complete.
CommandDecoder::Match CommandDecoder::TryDecode(size_t at, DecodedCommand* out,
                                                size_t* length) const {
  const size_t avail = pending.size() - at;
  const uint8_t* p = pending.data() + at;
  auto take = [&](CommandKind kind, size_t n, uint8_t function, size_t payloadFrom) {
    out->kind = kind;
    out->bytes.assign(p, p + n);
    out->function = function;
    out->payload.assign(p + payloadFrom, p + n);
    *length = n;
    return Match::Complete;
  };

  switch (p[0]) {
    case kAck: return take(CommandKind::Ack, 1, 0, 1);
    case kEsc:
      if (avail < 2) return Match::Incomplete;
      return p[1] == 0x40 ? take(CommandKind::Reset, 2, 0, 2) : Match::NotACommand;
    case kDle: {
      if (avail < 2) return Match::Incomplete;
      if (p[1] != kDc4) return Match::NotACommand;
      if (avail < 3) return Match::Incomplete;
      // Other functions are cut after 3 bytes, so what follows is decoded afresh.
      if (p[2] != 6 && p[2] != 8) return take(CommandKind::RealTimeOther, 3, p[2], 3);
      if (avail < kRealTimeLength) return Match::Incomplete;
      const Bytes head(p, p + kRealTimeLength);
      return take(RealTimeKind(head), kRealTimeLength, p[2], 3);
    }
    case kGs: {
      if (avail < 2) return Match::Incomplete;
      if (p[1] == 0x72) {
        if (avail < 3) return Match::Incomplete;
        return take(CommandKind::TransmitStatus, 3, p[2], 3);
      }
      if (p[1] != 0x28 && p[1] != 0x38) return Match::NotACommand;
      if (avail < 3) return Match::Incomplete;
      if (p[2] != 0x49) return Match::NotACommand;
      const size_t width = p[1] == 0x28 ? 2 : 4;
      if (avail < 3 + width) return Match::Incomplete;
      uint32_t frameLength = 0;
      for (size_t i = 0; i < width; ++i) frameLength |= uint32_t{p[3 + i]} << (8 * i);
      // A frame must hold at least its function byte.
      if (frameLength == 0 || frameLength > kMaxFrameLength) return Match::NotACommand;
      const size_t total = 3 + width + frameLength;
      // The limit is checked before this, so a header with an oversized length is not waited for.
      if (avail < total) return Match::Incomplete;
      const uint8_t function = p[3 + width];
      return take(DeviceInfoKind(function), total, function, 3 + width + 1);
    }
    default: return Match::NotACommand;
  }
}

std::optional<DecodedCommand> CommandDecoder::Next() {
  size_t scan = start;
  while (scan < pending.size()) {
    DecodedCommand command;
    size_t length = 0;
    const Match match = TryDecode(scan, &command, &length);
    if (match == Match::NotACommand) {
      ++scan;
      continue;
    }
    // For 41 42 1B 40 the scan stops at 2: this call returns 41 42 as Unknown, and the next
    // decodes 1B 40 again as Reset. An unfinished command ends the run in the same way.
    if (scan != start) break;  // report the noise before this command first
    if (match == Match::Incomplete) return std::nullopt;
    start += length;
    return command;
  }
  if (scan == start) return std::nullopt;
  DecodedCommand noise;
  noise.kind = CommandKind::Unknown;
  noise.bytes.assign(pending.begin() + static_cast<std::ptrdiff_t>(start),
                     pending.begin() + static_cast<std::ptrdiff_t>(scan));
  start = scan;
  return noise;
}

}  // namespace palvex::sim
