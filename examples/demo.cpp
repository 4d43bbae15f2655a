// A small host: creates an engine, fetches and edits its documents, and prints them.
#include <cstdio>
#include <string>
#include <vector>

#include "palvex/json_parser.h"
#include "palvex/palvex.h"

namespace {

std::string Text(IJSONParser* document) {
  uint32_t needed = 0;
  if (document->Serialize(nullptr, 0, &needed) != PALVEX_ERROR_BUFFER_TOO_SMALL) return "{}";
  std::vector<uint8_t> text(needed);
  document->Serialize(text.data(), needed, &needed);
  return std::string(text.begin(), text.end());
}

}  // namespace

int main() {
  IPalvex* engine = Initialize(nullptr);
  IJSONParser* device = nullptr;
  GetJOSNParser(engine, PALVEX_DOCUMENT_DEVICE, &device);
  std::printf("device document:  %s\n", Text(device).c_str());
  std::printf("loaded:           %s\n", IsLoad(engine) ? "yes" : "no");

  IJSONParser* change = nullptr;
  GetJOSNParser(engine, PALVEX_DOCUMENT_CHANGE, &change);
  const std::string key = "Setting/Density";
  const std::string value = "3";
  int32_t rc = change->SetString(key.c_str(), static_cast<uint32_t>(key.size()), value.c_str(),
                                 static_cast<uint32_t>(value.size()));
  std::printf("change document:  %s (%s)\n", Text(change).c_str(), palvex_result_text(rc));

  uint8_t command[16] = {};
  uint32_t size = sizeof command;
  rc = GetCommand(engine, PALVEX_COMMAND_MODE_IN, 0, nullptr, 0, command, &size);
  std::printf("setting-mode command: %s", palvex_result_text(rc));
  for (uint32_t i = 0; rc == PALVEX_SUCCESS && i < size; ++i) std::printf(" %02X", command[i]);
  std::printf("\n");

  Finalize(&engine);
  return 0;
}
