/*
 * Makes JSON documents, pseudo-random bytes and small derived figures from fixed rules alone, so
 * equal arguments give equal results. DocumentText measures two trial documents from DocumentWith,
 * which fills them through Entry, and then builds one of the wanted size. WideDeepDocumentText
 * nests its chain from the innermost value outwards.
 */
#include "bench/data.h"

#include <picojson.h>

#include <cstdio>

namespace bench {
namespace {

picojson::value Entry(size_t i) {
  char id[24];
  // Six padded digits keep each id, and the label made from it, at one length.
  std::snprintf(id, sizeof id, "%06zu", i % 1000000);
  picojson::object entry;
  entry["Id"] = picojson::value(std::string(id));
  entry["Label"] = picojson::value("setting " + std::string(id));
  entry["On"] = picojson::value(true);
  picojson::array options;
  for (const char* option : {"low", "mid", "high"}) options.emplace_back(std::string(option));
  entry["Options"] = picojson::value(options);
  entry["Value"] = picojson::value(static_cast<double>(i % 9) + 0.5);  // one width for all
  return picojson::value(entry);
}

std::string DocumentWith(size_t entries) {
  picojson::object settings;
  for (size_t i = 0; i < entries; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "e%06zu", i);
    settings[key] = Entry(i);
  }
  picojson::object root;
  root["FormatName"] = picojson::value(std::string("QK-Form"));
  root["Rev"] = picojson::value(std::string("1"));
  root["Settings"] = picojson::value(settings);
  return picojson::value(root).serialize(false);
}

}  // namespace

std::string DocumentText(size_t size) {
  // Every entry has the same length, so two trial sizes tell how many are needed.
  const size_t one = DocumentWith(1).size();
  const size_t each = DocumentWith(2).size() - one;
  // With `one` 200, `each` 150 and `size` 1000 this gives 1 + 800 / 150 = 6 entries and 950 bytes;
  // `each` includes the comma between entries. A `size` up to `one` still gives one entry.
  const size_t entries = size > one ? 1 + (size - one) / each : 1;
  return DocumentWith(entries);
}

std::string WideDeepDocumentText() {
  picojson::object root;
  root["FormatName"] = picojson::value(std::string("QK-Form"));
  root["Rev"] = picojson::value(std::string("1"));
  for (int i = 0; i < 10000; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "m%05d", i);
    root[key] = picojson::value("value " + std::string(key));
  }
  picojson::value inner(std::string("deep value"));
  for (int level = 8; level >= 1; --level) {
    picojson::object holder;
    for (int sibling = 0; sibling < 4; ++sibling) {
      holder["s" + std::to_string(sibling)] = picojson::value(std::string("sibling"));
    }
    holder["d" + std::to_string(level)] = inner;
    inner = picojson::value(holder);
  }
  // The outermost holder is dropped: only its d1 goes into root, without s0 to s3.
  root["d1"] = inner.get<picojson::object>()["d1"];
  return picojson::value(root).serialize(false);
}

std::vector<uint8_t> BlockBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The shifts and exclusive-ors would keep a zero state at zero for ever, so the seed must not be
  // zero.
  uint32_t state = 0x2545F491u;
  for (uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state);
  }
  return bytes;
}

size_t PartialReads(size_t blockSize, size_t readSize) {
  // Reads rounded up, less the first: 100 bytes in reads of 40 give 3 - 1 = 2. An empty block is
  // answered apart, as 0 - 1 would wrap; `readSize` must not be zero.
  return blockSize == 0 ? 0 : (blockSize + readSize - 1) / readSize - 1;
}

std::string SizeName(size_t bytes) {
  if (bytes >= MiB && bytes % MiB == 0) return std::to_string(bytes / MiB) + "MiB";
  if (bytes >= KiB && bytes % KiB == 0) return std::to_string(bytes / KiB) + "KiB";
  return std::to_string(bytes) + "B";
}

}  // namespace bench
