/*
 * Splits command payloads into names, flags and data by moving one offset, `at`, over the bytes.
 * Each parser starts at a fixed place, takes two NUL-ended names through TakeNames, then checks
 * that the rest fits its layout. The results own copies of their bytes, so the payload need not
 * outlive them.
 */
#include "sim/block_requests.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace palvex::sim {
namespace {

// Reads a NUL-terminated name from `at`; moves `at` past the NUL.
std::optional<Bytes> TakeName(const Bytes& payload, size_t* at) {
  // Also catches a payload shorter than the parser's fixed start, so the iterator below stays in
  // range.
  if (*at >= payload.size()) return std::nullopt;
  auto begin = payload.begin() + static_cast<std::ptrdiff_t>(*at);
  auto nul = std::find(begin, payload.end(), uint8_t{0});
  if (nul == payload.end()) return std::nullopt;
  Bytes name(begin, nul);
  *at = static_cast<size_t>(nul - payload.begin()) + 1;
  return name;
}

std::optional<BlockNames> TakeNames(const Bytes& payload, size_t* at) {
  auto name1 = TakeName(payload, at);
  if (!name1) return std::nullopt;
  auto name2 = TakeName(payload, at);
  if (!name2) return std::nullopt;
  return BlockNames{std::move(*name1), std::move(*name2)};
}

// Only NUL bytes may follow the last name: a caller that counts a name's own terminator
// in its length sends one more.
bool OnlyNulsFrom(const Bytes& payload, size_t at) {
  return std::all_of(payload.begin() + static_cast<std::ptrdiff_t>(at), payload.end(),
                     [](uint8_t byte) { return byte == 0; });
}

}  // namespace

std::optional<StoreRequest> ParseStore(const Bytes& payload) {
  size_t at = 2;
  auto names = TakeNames(payload, &at);
  // TakeName leaves `at` no further than the payload's end, so the subtraction cannot wrap.
  if (!names || payload.size() - at < 4) return std::nullopt;
  uint32_t count = 0;
  // The bytes 05 01 00 00 give 5 + 256 = 261.
  for (size_t i = 0; i < 4; ++i) count |= uint32_t{payload[at + i]} << (8 * i);
  at += 4;
  if (payload.size() - at != count) return std::nullopt;
  return StoreRequest{std::move(*names),
                      Bytes(payload.begin() + static_cast<std::ptrdiff_t>(at), payload.end())};
}

std::optional<GetRequest> ParseGet(const Bytes& payload) {
  // The size is checked first because payload[1] and payload[2] are read without a check of their
  // own.
  if (payload.size() < 3 || payload[2] != 0x00) return std::nullopt;
  size_t at = 3;
  auto names = TakeNames(payload, &at);
  if (!names || !OnlyNulsFrom(payload, at)) return std::nullopt;
  return GetRequest{std::move(*names), payload[1] == 0x00};
}

std::optional<BlockNames> ParseDelete(const Bytes& payload) {
  size_t at = 1;
  auto names = TakeNames(payload, &at);
  if (!names || !OnlyNulsFrom(payload, at)) return std::nullopt;
  return names;
}

}  // namespace palvex::sim
