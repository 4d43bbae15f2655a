// How many answer bytes the operations take in before they give up on a printer that
// keeps sending (the link's answer limit, all blocks of one answer together). Time is
// bounded by the link's answer pace (link/answer_pace.h): the wait plus a little per byte,
// so that a large transfer on a slow line is read whole and a slow endless one is not.
#ifndef PALVEX_ENGINE_ANSWER_LIMITS_H
#define PALVEX_ENGINE_ANSWER_LIMITS_H

#include <cstdint>

/// Load and GetBlockDataInfo: a JSON document. Real device information and block lists
/// are a few KiB; 32 MiB is far above that, and the host survives holding it twice (the
/// answer and its parsed document).
constexpr uint64_t kDocumentAnswerLimit = uint64_t{32} << 20;

/// GetBlockData: the largest block the caller can take is `bufferSize` bytes, which the
/// hexadecimal form sends as twice as many characters, plus a few framing bytes per
/// block. Four times the buffer leaves room for the framing of blocks as small as a few
/// bytes; the extra MiB lets a small buffer still learn the size of a larger block
/// (-5001 with its length). A buffer under kBlockSizeProbeBuffer counts as that size, so
/// that a caller may start small (its wait is short against a silent printer) and still
/// learn the size of a block of up to about 32 MiB (hexadecimal) or 64 MiB (plain bytes).
constexpr uint32_t kBlockSizeProbeBuffer = 16u << 20;

inline uint64_t BlockAnswerLimit(uint32_t bufferSize) {
  const uint32_t counted = bufferSize < kBlockSizeProbeBuffer ? kBlockSizeProbeBuffer : bufferSize;
  return uint64_t{4} * counted + (uint64_t{1} << 20);
}

/// GetBlockData: the longest single answer block that a buffer of `bufferSize` bytes can
/// take, the hexadecimal text of a block that fills it and its framing; a plain-bytes
/// block comes in frames far shorter than that.
inline uint64_t BlockAnswerExpected(uint32_t bufferSize) { return uint64_t{2} * bufferSize + 16; }

/// GetBlockData: the most answer data that a buffer of `bufferSize` bytes can take, the
/// block itself in plain bytes or its hexadecimal text.
inline uint64_t BlockDataExpected(uint32_t bufferSize, bool raw) {
  return raw ? uint64_t{bufferSize} : uint64_t{2} * bufferSize;
}

#endif  // PALVEX_ENGINE_ANSWER_LIMITS_H
