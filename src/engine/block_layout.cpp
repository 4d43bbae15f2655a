/*
 * Lays out the data bytes of the block commands and derives waits and a name check from the host's
 * arguments. Each payload function returns a new buffer with the spans copied in, so the host's
 * bytes need not outlive the call.
 */
#include "engine/block_layout.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMiB = 0x100000;
constexpr uint32_t kWaitPerMiBMs = 10000;

void AppendSpan(ByteBuffer& out, ByteSpan span) { out.Append(span.data, span.size); }

}  // namespace

void AppendLittleEndian32(ByteBuffer& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.Append(static_cast<uint8_t>(value >> shift));
}

ByteBuffer SetBlockPayload(ByteSpan name1, ByteSpan name2, ByteSpan blockData) {
  ByteBuffer out;
  out.Append(0x00);
  AppendSpan(out, name1);
  out.Append(0x00);
  AppendSpan(out, name2);
  out.Append(0x00);
  // Names of 3 and 2 bytes with 10 data bytes make 22 bytes here; SetBlockFieldValue gives 24, as
  // it also counts the function code and m.
  AppendLittleEndian32(out, blockData.size);
  AppendSpan(out, blockData);
  return out;
}

ByteBuffer GetBlockPayload(ByteSpan name1, ByteSpan name2, bool raw) {
  ByteBuffer out;
  out.Append(raw ? 0x00 : 0x01);
  out.Append(0x00);
  AppendSpan(out, name1);
  out.Append(0x00);
  AppendSpan(out, name2);
  out.Append(0x00);
  return out;
}

ByteBuffer DeleteBlockPayload(ByteSpan name1, ByteSpan name2) {
  ByteBuffer out;
  AppendSpan(out, name1);
  out.Append(0x00);
  AppendSpan(out, name2);
  out.Append(0x00);
  return out;
}

uint32_t WaitForSize(uint32_t size) {
  if (size <= kMiB) return kWaitPerMiBMs;
  // The shift drops a part MiB: 2.5 MiB waits 20000 ms.
  return kWaitPerMiBMs * (size >> 20);  // at most 4095 whole MiB: fits 32 bits
}

bool IsDoubleRequestName(ByteSpan name) {
  const uint8_t* end = std::find(name.data, name.data + name.size, uint8_t{0});
  const size_t length = static_cast<size_t>(end - name.data);
  auto is = [&](const char* special) {
    // Comparing lengths first keeps memcmp inside the name and rejects longer names that merely
    // begin with a special one.
    return length == std::strlen(special) && std::memcmp(name.data, special, length) == 0;
  };
  return is("BeaconCtl") || is("SupportPrinterInfo");
}
