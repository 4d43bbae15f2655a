// A small host: drives the simulated printer through the library's C exports, as a printer
// set-up utility would, and prints each step and its result.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "palvex/json_parser.h"
#include "palvex/palvex.h"
#include "sim/sim_printer.h"

namespace {

uint32_t Length(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

// Serializes in two calls: the first, with no buffer, is expected to fail as too small and reports
// the size needed; the second fills a buffer of that size. A null document or any other first
// result gives "{}".
std::string Text(IJSONParser* document) {
  uint32_t needed = 0;
  if (document == nullptr ||
      document->Serialize(nullptr, 0, &needed) != PALVEX_ERROR_BUFFER_TOO_SMALL) {
    return "{}";
  }
  std::vector<uint8_t> text(needed);
  document->Serialize(text.data(), needed, &needed);
  return std::string(text.begin(), text.end());
}

// Prints one step; returns whether it succeeded.
bool Step(const char* what, int32_t rc) {
  std::printf("%-34s %d (%s)\n", what, rc, palvex_result_text(rc));
  return rc == PALVEX_SUCCESS;
}

// Asks for the length, then for the value; "?" stands for a failure of either call.
std::string Value(IPalvex* engine, const char* key) {
  uint32_t length = 0;
  if (GetValueLength(engine, key, Length(key), &length) != PALVEX_SUCCESS) return "?";
  // One byte more than the length, for the ending zero that the return as a C string relies on: a
  // value of length 1 gets 2 bytes.
  std::vector<char> buffer(length + 1);
  if (GetValue(engine, key, Length(key), buffer.data(), static_cast<uint32_t>(buffer.size())) !=
      PALVEX_SUCCESS) {
    return "?";
  }
  return buffer.data();
}

}  // namespace

int main() {
  // Declared before the engine that uses it, and still alive when Finalize runs at the end of
  // main.
  palvex::sim::SimPrinter printer;  // answers at once, on the machine's clock
  IPalvex* engine = Initialize(&printer);
  // `&=` still evaluates its right side after a failure, so later steps run and one failed step
  // keeps this false.
  bool ok = true;

  ok &= Step("Load", Load(engine, 0));
  std::printf("  loaded: %s\n", IsLoad(engine) ? "yes" : "no");
  // Starts null, which Text can print, as the result of the next call is not checked.
  IJSONParser* device = nullptr;
  GetJOSNParser(engine, PALVEX_DOCUMENT_DEVICE, &device);
  std::printf("  device information: %s\n", Text(device).c_str());
  std::printf("  FormatName = \"%s\"\n", Value(engine, "FormatName").c_str());

  const char* key = "Setting/Density";
  const char* value = "5";
  ok &= Step("SetValue (change document)",
             SetValue(engine, key, Length(key), value, Length(value), PALVEX_DOCUMENT_CHANGE));
  ok &= Step("SetDeviceInfo (change document)", SetDeviceInfo(engine, PALVEX_DOCUMENT_CHANGE));
  std::printf("  printer's document now: %s\n", printer.DeviceDocument().c_str());

  const char* name1 = "Logo";
  const char* name2 = "Header";
  // The zero byte would cut a C string short, so the block travels with its size, 10.
  const uint8_t block[] = {0x1B, 0x40, 0x50, 0x41, 0x4C, 0x56, 0x45, 0x58, 0x00, 0xFF};
  ok &= Step("SetBlockData Logo/Header", SetBlockData(engine, name1, Length(name1), name2,
                                                      Length(name2), block, sizeof block, 0));

  IJSONParser* info = nullptr;
  ok &= Step("GetBlockDataInfo", GetBlockDataInfo(engine, &info));
  std::printf("  blocks: %s\n", Text(info).c_str());

  uint8_t buffer[64] = {};
  uint32_t dataLength = 0;
  ok &= Step("GetBlockData Logo/Header (hex)",
             GetBlockData(engine, name1, Length(name1), name2, Length(name2), buffer, sizeof buffer,
                          &dataLength, 0));
  std::printf("  %u bytes:", dataLength);
  // Bounded by the buffer too, so that a reported length above 64 reads nothing beyond it.
  for (uint32_t i = 0; i < dataLength && i < sizeof buffer; ++i) std::printf(" %02X", buffer[i]);
  std::printf("%s\n", dataLength == sizeof block && std::memcmp(buffer, block, sizeof block) == 0
                          ? "  (as stored)"
                          : "  (differs!)");

  ok &= Step("DeleteBlockData Logo/Header",
             DeleteBlockData(engine, name1, Length(name1), name2, Length(name2)));
  // Asked again so that the list printed next shows the effect of the delete.
  ok &= Step("GetBlockDataInfo", GetBlockDataInfo(engine, &info));
  std::printf("  blocks: %s\n", Text(info).c_str());

  uint8_t command[16] = {};
  // Goes in as the room in `command`, 16 bytes, and is read afterwards as the length of the
  // command.
  uint32_t size = sizeof command;
  int32_t rc = GetCommand(engine, PALVEX_COMMAND_MODE_IN, 0, nullptr, 0, command, &size);
  ok &= Step("GetCommand (setting mode in)", rc);
  std::printf(" ");
  // The check of rc keeps the bytes from being printed when no command was made.
  for (uint32_t i = 0; rc == PALVEX_SUCCESS && i < size; ++i) std::printf(" %02X", command[i]);
  std::printf("\n");

  Finalize(&engine);
  std::printf("%s\n", ok ? "demo finished: every step succeeded" : "demo finished with failures");
  // Only the results passed to Step count towards the exit code.
  return ok ? 0 : 1;
}
