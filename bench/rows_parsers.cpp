// Each reply parser on a 1 MiB answer: a fresh parser, its function code, Parse. Floor:
// the answer's data copied into a fresh buffer, the one copy a parser has to make.
#include <memory>
#include <string>

#include "bench/data.h"
#include "bench/floors.h"
#include "bench/harness.h"
#include "bench/rows.h"
#include "commands/device_info_parser.h"
#include "commands/real_time_parser.h"
#include "commands/transmit_status_parser.h"
#include "palvex/palvex.h"

namespace bench {
namespace {

// Builds head, then size bytes cycling from a to z, then a closing 0x00 if asked. The filler holds
// no 0x00, so it cannot end a terminated answer early.
ByteBuffer Framed(std::initializer_list<uint8_t> head, size_t size, bool terminated) {
  ByteBuffer reply(head);
  ByteBuffer data;
  data.Resize(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>('a' + i % 26);
  reply.Append(data);
  if (terminated) reply.Append(uint8_t{0x00});
  return reply;
}

template <typename Parser>
void ParserRow(benchmark::State& state, uint8_t function, const ByteBuffer& reply, size_t size,
               int32_t accepted) {
  {
    // An untimed trial proves that the parser takes the answer and extracts exactly size bytes.
    // Its own scope frees the parser and the data before the measurement starts.
    Parser parser;
    parser.SetFunction(function);
    ByteBuffer data;
    if (parser.Parse(reply) != accepted || parser.GetData(&data) != PALVEX_SUCCESS ||
        data.Size() != size) {
      state.SkipWithError("the parser refused the answer");
      return;
    }
  }
  RowInfo info;
  info.bytes = size;
  // The floor copies from offset 2, which stays inside each reply because the heads below are at
  // least two bytes long.
  RunPaired(
      state, info,
      [&] {
        Parser parser;
        parser.SetFunction(function);
        benchmark::DoNotOptimize(parser.Parse(reply));
      },
      [&] { FloorCopyFresh(reply.Data() + 2, size); });
}

}  // namespace

void RegisterParserRows() {
  const size_t size = MiB;
  struct Row {
    std::string name;
    std::function<void(benchmark::State&)> run;
  };
  // The lambdas run after this function has returned, so they capture size by value. Each builds
  // its reply when run, so the 1 MiB lives only as long as its row.
  const Row rows[] = {
      {"Parser/device_info_plain/1MiB",
       [=](benchmark::State& s) {
         ParserRow<CDeviceInfoParser>(s, 49, Framed({0x37, 0x7E, 0x40}, size, true), size, 1);
       }},
      {"Parser/device_info_prefixed/1MiB",
       [=](benchmark::State& s) {
         ParserRow<CDeviceInfoParser>(s, 149, Framed({0x53, 0x24, 0x40, 0xFF, 0xFF}, size, false),
                                      size, 1);
       }},
      {"Parser/block_hex_text/1MiB",
       [=](benchmark::State& s) {
         // The expected size is the whole text, not half of it: the parser hands out the text
         // undecoded.
         ParserRow<CDeviceInfoParser>(s, 52, Framed({0x3F, 0x70, 0x40}, size, true), size, 1);
       }},
      {"Parser/real_time/1MiB",
       [=](benchmark::State& s) {
         ParserRow<CRealTimeParser>(s, 6, Framed({0x37, 0x5C}, size, true), size, 1);
       }},
      {"Parser/transmit_status/1MiB",
       [=](benchmark::State& s) {
         ParserRow<CTransmitStatusParser>(s, 81, Framed({0x37, 0x42}, size, true), size, 1);
       }},
  };
  for (const Row& row : rows) {
    benchmark::RegisterBenchmark(row.name.c_str(), row.run)->UseManualTime();
  }
}

}  // namespace bench
