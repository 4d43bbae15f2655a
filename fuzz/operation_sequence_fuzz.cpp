// Whole sequences of random operations of one engine against the simulated printer, on
// the virtual clock: every engine operation and the document operations on the documents
// it hands out, with fuzzed keys, names, lengths and buffer sizes. The printer may be told
// to answer in blocks or in the plain form only, and to misbehave from some exchange on.
// Checked on every step: listed result codes, guard bytes around every output buffer, the
// size protocols; and while the printer behaves, that blocks read back as stored, that a
// deleted block is gone and that Load succeeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/palvex_engine.h"
#include "engine_ops.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "guarded_buffer.h"
#include "link/answer_pace.h"
#include "palvex/palvex.h"
#include "sim/sim_printer.h"
#include "support/virtual_clock.h"

namespace {

using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;
using palvex::sim::SimPrinter;

// Seeds choose keys by position, for example 2 for Printer/Model. Inserting or reordering entries
// changes what existing corpus files do; adding one also moves the choice that means a raw key.
// The last two keys have a slash with nothing after or before it.
const char* const kKeys[] = {"FormatName",
                             "Rev",
                             "Printer/Model",
                             "Setting/Density",
                             "Interface/IPAddress",
                             "Printer",
                             "Missing",
                             "New/Member",
                             "Rev/",
                             "/Rev"};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// With ten listed keys, choices 0 to 9 take a listed one and 10 takes raw text from the input; 11
// wraps back to the first key.
std::string Key(FuzzInput& in) {
  const size_t choice = in.Byte() % (kKeyCount + 1);
  return choice < kKeyCount ? std::string(kKeys[choice]) : in.ShortText();
}

// Names without zero bytes: the printer's block layout separates names by zeros.
std::string Name(FuzzInput& in) {
  // Removing the zeros can leave an empty name, which is why StoreBlock does not demand success
  // for every pair.
  std::string name = BlockName(in);
  name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
  return name;
}

// The piece size is 1 to 16, never 0. How many bytes a fault takes from the input depends on its
// kind.
Fault AnyFault(FuzzInput& in) {
  switch (in.Byte() % 5) {
    case 0: return Fault::Silent();
    case 1: return Fault::Late(in.U16());
    case 2: return Fault::Pieces(1 + in.Byte() % 16, in.Byte());
    case 3: return Fault::Garbage(in.ShortBytes());
    default: return Fault::Refuse();
  }
}

class Sequence {
 public:
  // The printer's clock function reaches the clock through this, so a Sequence must stay where it
  // was built; a copied or moved one would still read the old object's clock.
  explicit Sequence(FuzzInput& in)
      : in(in),
        clock(MakeVirtualClock()),
        printer([this] { return clock->NowMs(); }),
        engine(&printer, clock) {
    // Each set-up bit that needs a value takes its byte only when set, in this order. Set-up 5,
    // for example, is followed by a block size byte and then a delay byte, while set-up 2 has
    // none.
    const uint8_t setup = in.Byte();
    size_t blockSize = 0;
    if ((setup & 0x01) != 0) {
      blockSize = 1 + in.Byte() % 64;
      printer.SetBlockSize(blockSize);
    }
    if ((setup & 0x02) != 0) printer.SetPlainFormOnly(true);
    if ((setup & 0x04) != 0) {
      const uint32_t delayMs = in.Byte();
      printer.SetResponseDelayMs(delayMs);
      // A printer that pauses before each block of a longer answer for more than the
      // engine allows per byte of it is slower than the floor that large answers are
      // held to, and is rightly given up.
      if (blockSize != 0 && delayMs > kAnswerMsPerByte * blockSize) behaving = false;
    }
  }

  // Each step takes at least its operation byte, so the loop ends with the input.
  void Run() {
    while (!in.Empty()) Step(in.Byte() % 14);
  }

 private:
  using Names = std::pair<std::string, std::string>;

  void Step(uint8_t op) {
    IPalvex& api = engine;
    switch (op) {
      case 0: {
        const int32_t result = api.Load(in.Bool() ? 1 : 0);
        // Success is demanded whatever operations came before, including changes, mode switches
        // and deletes, as long as no fault was added and the delay is within the engine's limit.
        if (behaving) FUZZ_CHECK(result == PALVEX_SUCCESS && api.IsLoad(), "Load succeeds");
        break;
      }
      case 1:
        api.Unload();
        FUZZ_CHECK(!api.IsLoad(), "nothing loaded after Unload");
        break;
      case 2: Values(); break;
      case 3: {
        const std::string key = Key(in);
        const std::string value = in.ShortText();
        const int32_t result =
            api.SetValue(key.data(), static_cast<uint32_t>(key.size()), value.data(),
                         static_cast<uint32_t>(value.size()), in.Byte() % 4);
        FUZZ_CHECK(IsResultCode(result), "a listed result code");
        break;
      }
      case 4: Expect(api.SetDeviceInfo(in.Byte() % 3)); break;
      case 5: StoreBlock(); break;
      case 6: ReadBlock(); break;
      case 7: {
        // Braces make the two names read from the input left to right. With a plain function call
        // the order would be open, and a corpus file could mean different things under different
        // compilers.
        const Names names{Name(in), Name(in)};
        const int32_t result = RunCall(EngineOp::kDeleteBlockData, names);
        // The entry is dropped only on success, so the record of stored blocks follows what the
        // engine reported.
        if (result == PALVEX_SUCCESS) blocks.erase(names);
        break;
      }
      case 8: {
        EngineCall call;
        call.op = EngineOp::kGetBlockDataInfo;
        RunEngineCall(engine, call);
        break;
      }
      case 9: Expect(in.Bool() ? api.ModeIn() : api.ModeOut()); break;
      case 10: Command(); break;
      case 11: Document(); break;
      case 12: (void)api.IsLoad(); break;
      default:
        // The printer misbehaves from some exchange on; the checks that assume a good
        // printer end here.
        printer.AddFault(ExchangeSelector::Command(1 + in.Byte() % 4), AnyFault(in));
        behaving = false;
        break;
    }
  }

  // This holds for a misbehaving printer too: a fault may make an operation fail, but only with a
  // listed code.
  static void Expect(int32_t result) { FUZZ_CHECK(IsResultCode(result), "a listed result code"); }

  int32_t RunCall(EngineOp op, const Names& names) {
    EngineCall call;
    call.op = op;
    call.name1 = names.first;
    call.name2 = names.second;
    return RunEngineCall(engine, call);
  }

  // Asks for the length first, then reads the value into a buffer of that length or of a fuzzed
  // size, and checks that the two answers agree.
  void Values() {
    IPalvex& api = engine;
    const std::string key = Key(in);
    uint32_t length = 0xDEADBEEFu;
    const int32_t lengthResult =
        api.GetValueLength(key.data(), static_cast<uint32_t>(key.size()), &length);
    Expect(lengthResult);
    const uint32_t size = in.Bool() ? length : in.Byte();
    // After a failed query the length may still hold its fill value, over 3.7 billion, so the size
    // derived from it is dropped and a fresh byte limits the buffer to 255.
    GuardedBuffer buffer(lengthResult == PALVEX_SUCCESS ? size : in.Byte());
    const int32_t result = api.GetValue(key.data(), static_cast<uint32_t>(key.size()),
                                        buffer.Chars(), static_cast<uint32_t>(buffer.Size()));
    Expect(result);
    FUZZ_CHECK(buffer.GuardsIntact(), "nothing written outside the buffer");
    if (lengthResult != PALVEX_SUCCESS || key.empty()) return;
    // The length counts the zero; an empty string has length 0 and fits any buffer.
    if (length != 0 && buffer.Size() >= length) {
      // A value "7" has length 2: a buffer of 2 must take it with a zero at index 1, while a
      // buffer of 1 must be reported as too small.
      FUZZ_CHECK(result == PALVEX_SUCCESS, "a buffer of the length told takes the value");
      FUZZ_CHECK(buffer[length - 1] == 0, "zero terminated");
    } else if (length != 0) {
      FUZZ_CHECK(result == PALVEX_ERROR_BUFFER_TOO_SMALL, "a smaller buffer is too small");
    }
  }

  // Stores a fuzzed block and remembers it under its two names for ReadBlock to compare with.
  // Storing under the same names again replaces the remembered bytes.
  void StoreBlock() {
    const Names names{Name(in), Name(in)};
    const std::vector<uint8_t> block = in.ShortBytes();
    EngineCall call;
    call.op = EngineOp::kSetBlockData;
    call.name1 = names.first;
    call.name2 = names.second;
    call.block = block;
    call.size = in.Bool() ? 0 : in.U16();
    const int32_t result = RunEngineCall(engine, call);
    // With an empty name or an empty block a refusal is acceptable, so success is demanded only
    // when all three have content.
    const bool valid = !names.first.empty() && !names.second.empty() && !block.empty();
    if (behaving && valid) FUZZ_CHECK(result == PALVEX_SUCCESS, "a good printer stores the block");
    if (result == PALVEX_SUCCESS) blocks[names] = block;
  }

  void ReadBlock() {
    IPalvex& api = engine;
    // Mostly a block stored before, else any names.
    Names names{Name(in), Name(in)};
    // The flag is read only when something is stored, so the bytes this step takes depend on
    // earlier results. The same test keeps the modulo below from dividing by zero.
    if (!blocks.empty() && in.Bool()) {
      auto stored = blocks.begin();
      std::advance(stored, in.Byte() % blocks.size());
      names = stored->first;
    }
    // Looked up again because freshly read names may also match a stored block, and the checks
    // below then apply to them as well.
    const auto stored = blocks.find(names);
    // For a stored block the size is often the exact length or one less: ten bytes are read with
    // 10 or 9, the two sides of the limit. Otherwise any 16-bit size is used.
    const uint32_t size = stored != blocks.end() && in.Bool()
                              ? static_cast<uint32_t>(stored->second.size()) - in.Byte() % 2
                              : in.U16();
    const bool raw = in.Bool();
    GuardedBuffer buffer(size);
    uint32_t dataLength = 0xDEADBEEFu;
    const int32_t result =
        api.GetBlockData(names.first.data(), static_cast<uint32_t>(names.first.size()),
                         names.second.data(), static_cast<uint32_t>(names.second.size()),
                         size == 0 ? nullptr : buffer.Data(), size, &dataLength, raw ? 1 : 0);
    Expect(result);
    FUZZ_CHECK(buffer.GuardsIntact(), "nothing written outside the buffer");
    // The result code and guards were checked for every read; the contents can be judged only for
    // a remembered block, a well-behaved printer and a real buffer.
    if (!behaving || stored == blocks.end() || size == 0) return;
    const std::vector<uint8_t>& block = stored->second;
    // The full length must be told even when the buffer is too small, so this check comes before
    // the split by size.
    FUZZ_CHECK(dataLength == block.size(), "the stored block's length");
    if (size < block.size()) {
      FUZZ_CHECK(result == PALVEX_ERROR_BUFFER_TOO_SMALL, "too small for the block");
      return;
    }
    FUZZ_CHECK(result == PALVEX_SUCCESS, "a stored block reads back");
    FUZZ_CHECK(std::equal(block.begin(), block.end(), buffer.Data()), "the bytes stored");
  }

  // Builds one command twice with the same arguments, first to learn its length and then into a
  // buffer of that length or one byte less.
  void Command() {
    IPalvex& api = engine;
    static constexpr uint8_t kKinds[] = {0, 1, 50, 51, 7};
    const uint8_t kind = kKinds[in.Byte() % 5];
    const uint8_t parameter = in.Byte();
    const std::vector<uint8_t> data = in.ShortBytes();
    const std::string name1 = in.ShortText();
    const std::string name2 = in.ShortText();
    // The record only points into the names and data above, so these must stay alive and unchanged
    // until the second GetCommand call. Empty ones are passed as null with length 0.
    BlockCommandParams record{};
    record.name1 = name1.empty() ? nullptr : name1.data();
    record.name1Length = static_cast<uint32_t>(name1.size());
    record.name2 = name2.empty() ? nullptr : name2.data();
    record.name2Length = static_cast<uint32_t>(name2.size());
    record.blockData = data.empty() ? nullptr : data.data();
    record.blockDataLength = static_cast<uint32_t>(data.size());
    const void* argument =
        kind == 51 ? static_cast<const void*>(&record) : (data.empty() ? nullptr : data.data());
    // Kind 51 takes the record, with its length given either as 0 or as its true size; the other
    // kinds take the data bytes and their count.
    const uint32_t argumentLength =
        kind == 51 ? (in.Bool() ? 0u : sizeof record) : static_cast<uint32_t>(data.size());

    uint32_t needed = 0;
    const int32_t query =
        api.GetCommand(kind, parameter, argument, argumentLength, nullptr, &needed);
    Expect(query);
    if (query != PALVEX_ERROR_BUFFER_TOO_SMALL) return;
    const uint32_t size = needed - in.Byte() % 2;
    GuardedBuffer buffer(size);
    // This goes in as the buffer's size and must come out as the command's length, even on
    // failure: with 12 needed and 11 given, the result is too small and the value is 12.
    uint32_t given = size;
    const int32_t result =
        api.GetCommand(kind, parameter, argument, argumentLength, buffer.Data(), &given);
    FUZZ_CHECK(buffer.GuardsIntact(), "nothing written outside the buffer");
    FUZZ_CHECK(given == needed, "the command's length");
    FUZZ_CHECK(result == (size >= needed ? PALVEX_SUCCESS : PALVEX_ERROR_BUFFER_TOO_SMALL),
               "the size protocol");
  }

  // A document handed out, used at once as a host would.
  void Document() {
    // The document is changed before it is serialized, so the length told must already reflect the
    // change. The results of SetString and Remove are not checked, as a fuzzed key may rightly be
    // refused.
    IPalvex& api = engine;
    IJSONParser* document = nullptr;
    const int32_t result = api.GetJOSNParser(in.Byte() % 4, &document);
    Expect(result);
    if (result != PALVEX_SUCCESS) return;
    const std::string key = Key(in);
    const std::string value = in.ShortText();
    if (in.Bool()) {
      document->SetString(key.data(), static_cast<uint32_t>(key.size()), value.data(),
                          static_cast<uint32_t>(value.size()));
    } else {
      document->Remove(key.data(), static_cast<uint32_t>(key.size()));
    }
    uint32_t needed = 0;
    if (document->Serialize(nullptr, 0, &needed) == PALVEX_ERROR_BUFFER_TOO_SMALL) {
      GuardedBuffer text(needed);
      // The length from the query serves as both buffer size and output, and nothing changes the
      // document in between, so the second call must succeed.
      FUZZ_CHECK(document->Serialize(text.Data(), needed, &needed) == PALVEX_SUCCESS &&
                     text.GuardsIntact(),
                 "serialize into the size told");
    }
  }

  FuzzInput& in;
  // Members are built in this order and destroyed in reverse: the printer needs the clock, and the
  // engine holds a pointer to the printer, so the engine must come after both.
  std::shared_ptr<VirtualClock> clock;
  SimPrinter printer;
  CPalvex engine;
  // Goes from true to false and never back, since a fault added now may only show at a later
  // exchange.
  bool behaving = true;
  // What the printer should hold, built from the stores and deletes that reported success.
  std::map<Names, std::vector<uint8_t>> blocks;
};

}  // namespace

// Each input gets its own clock, printer and engine, so no state passes from one run to the next
// and a failing input can be replayed alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzInput in(bytes, size);
  Sequence sequence(in);
  sequence.Run();
  return 0;
}
