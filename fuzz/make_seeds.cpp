// Writes the seed corpora of the fuzz targets into DIR/<target>/ (fuzz/corpus in the
// source tree): valid commands and replies, JSON texts with operations on them, exchanges
// of the simulated printer recorded for the engine-and-port target, and operation
// sequences. Seeds only need to be made again when an input layout changes.
//   palvex_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/palvex_engine.h"
#include "engine_ops.h"
#include "fuzz_input.h"
#include "recording_port.h"
#include "sim/sim_printer.h"
#include "support/virtual_clock.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A failed open leaves the stream in a failed state and the write then does nothing, so the single
// test after it also catches a missing folder. Folders are not created here.
bool Write(const std::string& dir, const std::string& target, const std::string& name,
           const FuzzOutput& out) {
  const std::string path = dir + "/" + target + "/" + name;
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.Data().data()),
             static_cast<std::streamsize>(out.Data().size()));
  if (!file) std::fprintf(stderr, "cannot write %s (does the folder exist?)\n", path.c_str());
  return static_cast<bool>(file);
}

// Reply seeds: family, two builds (code choice, m choice, data flag, data), the parser's
// code choice, then replies as length-prefixed pieces.
FuzzOutput Reply(uint8_t family, uint8_t codeChoice, const std::vector<Bytes>& replies) {
  // The bytes must stand in the order in which CheckBuilds and CheckParses (fuzz/replies_fuzz.cpp)
  // take them. One byte too many or too few shifts the meaning of all that follow.
  FuzzOutput out;
  out.Byte(family);
  for (int build = 0; build < 2; ++build) {
    // The m choice 1 is not a multiple of 4, so the next byte, 0x01, is taken as m itself; a
    // multiple of 4 would select 0xFF and take no further byte.
    out.Byte(codeChoice).Byte(1).Byte(0x01).Byte(1).ShortBytes({0x01, 0x03});
  }
  out.Byte(codeChoice);
  for (const Bytes& reply : replies) out.ShortBytes(reply);
  return out;
}

// Joining with &= still calls Write after an earlier failure, so one run reports every seed of
// this group that could not be written.
bool ReplySeeds(const std::string& dir) {
  const std::string t = "replies";
  bool ok = true;
  ok &= Write(dir, t, "mode-in", Reply(0, 0, {{0x37, 0x5C, 0x30, 0x00}}));
  ok &= Write(dir, t, "real-time-102", Reply(0, 2, {{0x00, 0x37, 0x4D, 0x43, 0x31, 0x00}}));
  // Choice 0 of the status family is code 1, whose accepted reply is a single byte with the bits
  // of 0x90 clear; 0x00 meets that.
  ok &= Write(dir, t, "status-byte", Reply(1, 0, {{0x00}}));
  ok &= Write(dir, t, "status-text", Reply(1, 1, {{0x37, 0x42, 0x30, 0x00}}));
  ok &= Write(dir, t, "info-plain", Reply(2, 0, {{0x37, 0x7E, 0x40, '{', '}', 0x00}}));
  // Both replies go to the same parser, which adds each accepted block to what it holds: the data
  // {" and a" join to {"a".
  ok &=
      Write(dir, t, "info-blocks",
            Reply(2, 0, {{0x37, 0x7E, 0x41, '{', '"', 0x00}, {0x37, 0x7E, 0x40, 'a', '"', 0x00}}));
  // Choice 6 selects parser code 149. The two bytes after 0x40 are the length, low byte first:
  // 0x02 0x00 counts the two braces that follow.
  ok &= Write(dir, t, "info-extended", Reply(2, 6, {{0x53, 0x24, 0x40, 0x02, 0x00, '{', '}'}}));
  ok &= Write(dir, t, "write-accepted", Reply(2, 1, {{0x3F, 0x20, 0x30, 0x00}}));
  ok &= Write(dir, t, "block-hex", Reply(2, 3, {{0x3F, 0x70, 0x40, '4', '1', 0x00}}));
  // The parser's table has eight codes, so choice 7 selects 152 there. The builds choose modulo 7,
  // where the same byte wraps to 0 and selects 49.
  ok &= Write(dir, t, "block-raw", Reply(2, 7, {{0x53, 0x23, 0x40, 0x01, 0x00, 0x41}}));
  ok &= Write(dir, t, "block-list", Reply(2, 5, {{0x3F, 0x71, 0x40, '{', '}', 0x00}}));
  return ok;
}

// The length field has 16 bits, so the text must stay within 65535 bytes. The operations carry no
// length of their own and run to the end of the input.
FuzzOutput Document(const std::string& text, const Bytes& operations) {
  FuzzOutput out;
  out.U16(static_cast<uint16_t>(text.size())).Text(text).Bytes(operations);
  return out;
}

bool DocumentSeeds(const std::string& dir) {
  const std::string t = "json_document";
  const std::string printer = palvex::sim::SimPrinter::DefaultDocument();
  bool ok = true;
  // Operations: slot, key choice (13: raw key follows), then each slot's own bytes.
  ok &= Write(dir, t, "printer", Document(printer, {0, 3, 1, 4, 5, 0, 1, 3, 2}));
  ok &= Write(dir, t, "arrays",
              Document(R"({"list":[{"a":"x","b":{"c":"y"}},{"a":"z"},3],"a":{"b":{"c":"d"}}})",
                       {5, 6, 1, 0, 0, 1, 2, 6, 6, 1, 9, 3, 4, 0, 1, 2}));
  ok &= Write(dir, t, "changes",
              Document(R"({"a":"1","b":{"x":"2"}})", {7,   0, 1, 3, 'n', 'e', 'w', 8, 3, 0, 1, 2,
                                                      'v', 9, 1, 3, 1,   2,   1,   4, 2, 1, 5}));
  ok &= Write(dir, t, "values",
              Document(R"({"n":-0.5e3,"t":true,"z":null,"s":"\u00e9\n"})",
                       {3, 2, 0, 13, 1, 's', 1, 2, 1, 0}));
  // The member b has no value, and the one closing brace ends only the inner object, leaving the
  // array and the outer object open.
  ok &= Write(dir, t, "malformed", Document(R"({"a":[1,2,{"b":})", {8, 0, 1, 1, 'v', 0}));
  return ok;
}

// Runs `calls` against the simulated printer through a recording port: the seed is the
// operation header followed by the recorded port records.
FuzzOutput Recorded(const std::vector<EngineCall>& calls, size_t blockSize, bool storeFirst,
                    const std::function<void(palvex::sim::SimPrinter&)>& setUp = {}) {
  // Printer and engine share one virtual clock, so a delay set on the printer is a delay on the
  // engine's own time scale.
  auto clock = MakeVirtualClock();
  palvex::sim::SimPrinter printer([clock] { return clock->NowMs(); });
  printer.SetBlockSize(blockSize);
  // The block goes straight into the printer, past the recording port, so storing it leaves no
  // records in the seed.
  if (storeFirst) printer.SetBlock({'L', 'o', 'g', 'o'}, {'L', 'o', 'g', 'o'}, {1, 2, 3, 0x41, 0});
  if (setUp) setUp(printer);
  // The port writes its records while the calls run, yet all calls must precede them in the seed,
  // hence the separate output. Records, printer and port are declared before the engine that uses
  // them, so they outlive it.
  FuzzOutput records;
  RecordingPort port(printer, records);
  CPalvex engine(&port, clock);
  FuzzOutput out;
  // The count is stored less one: one call gives 0, four give 3. The list must not be empty, as 0
  // - 1 would be cut to 0xFF.
  out.Byte(static_cast<uint8_t>(calls.size() - 1));
  for (const EngineCall& call : calls) {
    // The same call object is written and run, so the recorded answers belong to exactly the
    // operation a replay will read.
    WriteEngineCall(out, call);
    RunEngineCall(engine, call);
  }
  out.Bytes(records.Data());
  return out;
}

// Names and bytes match the block that Recorded stores when storeFirst is set; change both
// together, or the reads will ask for a block the printer does not have.
EngineCall Call(EngineOp op, uint32_t size = 0, bool raw = false) {
  EngineCall call;
  call.op = op;
  call.name1 = "Logo";
  call.name2 = "Logo";
  call.size = size;
  call.raw = raw;
  call.block = {1, 2, 3, 0x41, 0};
  return call;
}

bool EnginePortSeeds(const std::string& dir) {
  const std::string t = "engine_port";
  bool ok = true;
  ok &= Write(dir, t, "load", Recorded({Call(EngineOp::kLoad)}, 0, false));
  ok &= Write(dir, t, "load-blocks", Recorded({Call(EngineOp::kLoad)}, 48, false));
  ok &= Write(dir, t, "load-extended", Recorded({Call(EngineOp::kLoadExtended)}, 0, false));
  // All four calls share one engine and one printer, so the first call supplies the block for the
  // two reads and the delete, and storeFirst stays off. A size of 16 leaves room for its 5 bytes.
  ok &= Write(dir, t, "store-read-delete",
              Recorded({Call(EngineOp::kSetBlockData, 2000), Call(EngineOp::kGetBlockData, 16),
                        Call(EngineOp::kGetBlockData, 16, true), Call(EngineOp::kDeleteBlockData)},
                       0, false));
  // No call here stores a block, so storeFirst does. Its 5 bytes exceed the block size of 4.
  ok &= Write(dir, t, "read-blocks",
              Recorded({Call(EngineOp::kGetBlockData, 64), Call(EngineOp::kGetBlockDataInfo)}, 4,
                       true));
  // Answers that come late, or after a silent first try: the Reads that find nothing yet.
  ok &= Write(dir, t, "load-late",
              Recorded({Call(EngineOp::kLoad)}, 0, false, [](palvex::sim::SimPrinter& printer) {
                printer.AddFault(palvex::sim::ExchangeSelector::Of(
                                     palvex::sim::CommandKind::DeviceInfoRequest),
                                 palvex::sim::Fault::Late(2500));
              }));
  ok &=
      Write(dir, t, "mode-in-retried",
            Recorded({Call(EngineOp::kModeIn)}, 0, false, [](palvex::sim::SimPrinter& printer) {
              printer.AddFault(palvex::sim::ExchangeSelector::Of(palvex::sim::CommandKind::ModeIn),
                               palvex::sim::Fault::Silent());
            }));
  ok &= Write(dir, t, "modes-write",
              Recorded({Call(EngineOp::kModeIn), Call(EngineOp::kSetDeviceInfo),
                        Call(EngineOp::kModeOut)},
                       0, false));
  return ok;
}

bool SequenceSeeds(const std::string& dir) {
  const std::string t = "operation_sequence";
  bool ok = true;
  // Set-up byte, then operations (fuzz/operation_sequence_fuzz.cpp, Step).
  FuzzOutput plain;
  // Set-up 0 leaves the printer plain. Then 0, 0 is Load(0), and 2, 2, 1 reads key 2,
  // Printer/Model, into a buffer of just the length told.
  plain.Byte(0).Byte(0).Byte(0).Byte(2).Byte(2).Byte(1).Byte(2).Byte(0).Byte(12);
  ok &= Write(dir, t, "load-values", plain);
  FuzzOutput blocks;
  // Set-up 1 makes the next byte the block size: 1 + 7 % 64 = 8. Operation 5 then stores ten
  // bytes, more than one block holds, and operation 6 uses the same name choices to read them.
  blocks.Byte(1)
      .Byte(7)  // blocks of 8 bytes
      .Byte(5)
      .Byte(2)
      .Byte(2)
      .ShortBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
      .Byte(1)
      .Byte(6)
      .Byte(2)
      .Byte(2)
      .Byte(0)
      .U16(64)
      .Byte(1)
      .Byte(6)
      .Byte(2)
      .Byte(2)
      .Byte(0)
      .U16(64)
      .Byte(0)
      .Byte(8)
      .Byte(7)
      .Byte(2)
      .Byte(2)
      .Byte(8);
  ok &= Write(dir, t, "blocks", blocks);
  FuzzOutput changes;
  // After Load(0), operation 3 sets key 3, Setting/Density, to "7", and 4, 1 writes with
  // SetDeviceInfo(1). Then come Load(1), ModeIn and operation 10, whose choice 3 selects command
  // kind 51.
  changes.Byte(0)
      .Byte(0)
      .Byte(0)
      .Byte(3)
      .Byte(3)
      .ShortText("7")
      .Byte(1)
      .Byte(4)
      .Byte(1)
      .Byte(0)
      .Byte(1)
      .Byte(9)
      .Byte(1)
      .Byte(10)
      .Byte(3)
      .Byte(0x55)
      .ShortText("{}")
      .ShortText("")
      .ShortText("")
      .Byte(0)
      .Byte(11)
      .Byte(1)
      .Byte(7)
      .ShortText("x")
      .Byte(1);
  ok &= Write(dir, t, "changes", changes);
  FuzzOutput faulty;
  // Operation 13 reaches the default case of Step and takes four bytes for its selector and fault;
  // the remaining zeros are two Load(0) calls against the misbehaving printer.
  faulty.Byte(0).Byte(13).Byte(1).Byte(2).Byte(3).Byte(1).Byte(0).Byte(0).Byte(0).Byte(0);
  ok &= Write(dir, t, "faults", faulty);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR (the corpus folder, e.g. fuzz/corpus)\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // The groups are joined with &&, so a failure in one skips the groups after it. Exit code 1
  // means a failed write, 2 wrong usage.
  const bool ok =
      ReplySeeds(dir) && DocumentSeeds(dir) && EnginePortSeeds(dir) && SequenceSeeds(dir);
  return ok ? 0 : 1;
}
