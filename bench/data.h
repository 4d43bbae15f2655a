// The inputs of the benchmarks, made the same way on every run.
#ifndef PALVEX_BENCH_DATA_H
#define PALVEX_BENCH_DATA_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * 1024;

/// A compact device document of at most `size` bytes and little less: "FormatName",
/// "Rev" and a "Settings" object of entries that mix strings, numbers, booleans and
/// arrays. Its members are in name order, so it serializes back to the same text.
std::string DocumentText(size_t size);
/// A document of 10 000 string members m00000 to m09999 beside "FormatName", "Rev" and
/// the chain d1/d2/.../d8, each level with a few siblings.
std::string WideDeepDocumentText();
constexpr const char* kWideKey = "m05000";
constexpr const char* kDeepKey = "d1/d2/d3/d4/d5/d6/d7/d8";

/// `size` bytes of every value, from a fixed seed.
std::vector<uint8_t> BlockBytes(size_t size);

/// Reads of one answer block beyond the first when the link hands out `readSize` bytes
/// per Read: each costs the required retry pause.
size_t PartialReads(size_t blockSize, size_t readSize);

std::string SizeName(size_t bytes);

}  // namespace bench

#endif  // PALVEX_BENCH_DATA_H
