// The engine operations that talk to the printer, as the fuzz targets call them: each
// with its arguments taken from the input, its output buffers guarded, and the checks
// that hold whatever the printer answers.
#ifndef PALVEX_FUZZ_ENGINE_OPS_H
#define PALVEX_FUZZ_ENGINE_OPS_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/palvex_engine.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "guarded_buffer.h"
#include "palvex/palvex.h"

// Each call passes through three steps: ReadEngineCall takes an operation and its arguments from
// the input, RunEngineCall carries it out on the engine, and the checks there abort on a broken
// rule. WriteEngineCall is the reverse of the reader, so the two must change together, field by
// field and in the same order. Arguments that an operation does not use keep their defaults and
// take up no input. The outcome is judged by the result code, the output buffer with its guards
// and the load state, since the printer's answers may be anything.
enum class EngineOp : uint8_t {
  kLoad,
  kLoadExtended,
  kGetBlockData,
  kSetBlockData,
  kDeleteBlockData,
  kGetBlockDataInfo,
  kModeIn,
  kModeOut,
  kSetDeviceInfo,
  // Must stay last: ReadEngineCall takes the operation byte modulo this value, 9 here. Byte 10
  // gives 10 % 9 = 1, kLoadExtended. Another operation changes the divisor and so what the bytes
  // from 9 up select in stored inputs.
  kCount
};

/// One operation and its arguments, read from the input before anything runs.
struct EngineCall {
  EngineOp op = EngineOp::kLoad;
  std::string name1;
  std::string name2;
  std::vector<uint8_t> block;
  uint32_t size = 0;  // GetBlockData's buffer size; SetBlockData's time-out
  bool raw = false;
  // 0 to 2 when read from the input; handed to SetDeviceInfo as it is.
  uint8_t kind = 0;
};

// RunEngineCall aborts on a code that is not listed here, so a result code added to the engine
// must be added here too.
inline bool IsResultCode(int32_t code) {
  switch (code) {
    case PALVEX_SUCCESS:
    case PALVEX_ERROR_PORT_STATE:
    case PALVEX_ERROR_PORT_IO:
    case PALVEX_ERROR_PORT_UNAVAILABLE:
    case PALVEX_ERROR_TIMEOUT:
    case PALVEX_ERROR_PORT_ABORTED:
    case PALVEX_ERROR_INVALID_ARGUMENT:
    case PALVEX_ERROR_BUFFER_TOO_SMALL:
    case PALVEX_ERROR_NO_PORT:
    case PALVEX_ERROR_WRITE_REFUSED:
    case PALVEX_ERROR_NO_DATA:
    case PALVEX_ERROR_MODE_REFUSED:
    case PALVEX_ERROR_MALFORMED:
    case PALVEX_ERROR_NOT_FOUND:
    case PALVEX_ERROR_NO_ENGINE:
    case PALVEX_ERROR_UNSUPPORTED: return true;
    default: return false;
  }
}

/// Block names as hosts give them, the two that are requested twice among them.
inline std::string BlockName(FuzzInput& in) {
  // An exhausted input reads as 0 and gives "BeaconCtl", not an empty name. An empty name comes
  // from choice 3 followed by length 0.
  switch (in.Byte() % 4) {
    case 0: return "BeaconCtl";
    case 1: return "SupportPrinterInfo";
    case 2: return "Logo";
    default: return in.ShortText();
  }
}

// Past the end of the input the operation byte is 0, so the remaining calls become plain kLoad.
inline EngineCall ReadEngineCall(FuzzInput& in) {
  EngineCall call;
  call.op = static_cast<EngineOp>(in.Byte() % static_cast<uint8_t>(EngineOp::kCount));
  switch (call.op) {
    case EngineOp::kGetBlockData:
      call.name1 = BlockName(in);
      call.name2 = BlockName(in);
      call.size = in.U16();
      call.raw = in.Bool();
      break;
    case EngineOp::kSetBlockData:
      call.name1 = BlockName(in);
      call.name2 = BlockName(in);
      call.block = in.ShortBytes();
      call.size = in.U16();
      break;
    case EngineOp::kDeleteBlockData:
      call.name1 = BlockName(in);
      call.name2 = BlockName(in);
      break;
    case EngineOp::kSetDeviceInfo: call.kind = in.Byte() % 3; break;
    default: break;
  }
  return call;
}

/// The layout ReadEngineCall reads, for the seed corpora; names are written raw.
inline void WriteEngineCall(FuzzOutput& out, const EngineCall& call) {
  out.Byte(static_cast<uint8_t>(call.op));
  // The leading 3 selects the raw text branch of BlockName (3 % 4 = 3), even for a name that has a
  // choice of its own. ShortText cuts a name at 255 bytes.
  const auto name = [&out](const std::string& text) { out.Byte(3).ShortText(text); };
  switch (call.op) {
    case EngineOp::kGetBlockData:
      name(call.name1);
      name(call.name2);
      // Sizes take two bytes in the layout, so a value above 65535 loses its upper half here.
      out.U16(static_cast<uint16_t>(call.size)).Byte(call.raw ? 1 : 0);
      break;
    case EngineOp::kSetBlockData:
      name(call.name1);
      name(call.name2);
      out.ShortBytes(call.block).U16(static_cast<uint16_t>(call.size));
      break;
    case EngineOp::kDeleteBlockData:
      name(call.name1);
      name(call.name2);
      break;
    case EngineOp::kSetDeviceInfo: out.Byte(call.kind); break;
    default: break;
  }
}

// Heap copies of exactly the given length, so that a read past a name is caught.
inline std::vector<char> Exact(const std::string& text) { return {text.begin(), text.end()}; }

/// Runs one call and checks what holds for any printer; returns the result code.
inline int32_t RunEngineCall(CPalvex& engine, const EngineCall& call) {
  IPalvex& api = engine;
  const std::vector<char> name1 = Exact(call.name1);
  const std::vector<char> name2 = Exact(call.name2);
  const auto length1 = static_cast<uint32_t>(name1.size());
  const auto length2 = static_cast<uint32_t>(name2.size());
  int32_t result = 0;
  switch (call.op) {
    case EngineOp::kLoad:
    case EngineOp::kLoadExtended:
      result = api.Load(call.op == EngineOp::kLoadExtended ? 1 : 0);
      // Only the failing side is checked.
      if (result != PALVEX_SUCCESS)
        FUZZ_CHECK(!api.IsLoad(), "a failed Load leaves nothing loaded");
      break;
    case EngineOp::kGetBlockData: {
      GuardedBuffer buffer(call.size);
      // Larger than any 16-bit size, so a success that never stores the length fails the check
      // that the block fits.
      uint32_t dataLength = 0xDEADBEEFu;
      // Size 0 goes with a null buffer, so that combination is exercised as well.
      result = api.GetBlockData(name1.data(), length1, name2.data(), length2,
                                call.size == 0 ? nullptr : buffer.Data(), call.size, &dataLength,
                                call.raw ? 1 : 0);
      FUZZ_CHECK(buffer.GuardsIntact(), "nothing written outside the buffer");
      if (result == PALVEX_SUCCESS) {
        FUZZ_CHECK(dataLength <= call.size, "a block that fits");
        // The buffer starts filled with 0xA5, so zeros here can only come from the call. With size
        // 10 and a block of 4 bytes, bytes 4 to 9 must be 0.
        for (size_t i = dataLength; i < call.size; ++i) {
          FUZZ_CHECK(buffer[i] == 0, "the buffer is cleared behind the block");
        }
      } else if (result == PALVEX_ERROR_BUFFER_TOO_SMALL) {
        FUZZ_CHECK(dataLength > call.size, "the size needed is stored");
        // A call that returned early without clearing the buffer would leave 0xA5 and fail here.
        for (size_t i = 0; i < call.size; ++i) FUZZ_CHECK(buffer[i] == 0, "buffer left zero");
      }
      break;
    }
    case EngineOp::kSetBlockData:
      result = api.SetBlockData(name1.data(), length1, name2.data(), length2,
                                call.block.empty() ? nullptr : call.block.data(),
                                static_cast<uint32_t>(call.block.size()), call.size);
      break;
    case EngineOp::kDeleteBlockData:
      result = api.DeleteBlockData(name1.data(), length1, name2.data(), length2);
      break;
    case EngineOp::kGetBlockDataInfo: {
      // Starts as null so that a success that hands out nothing is noticed.
      IJSONParser* info = nullptr;
      result = api.GetBlockDataInfo(&info);
      if (result == PALVEX_SUCCESS) FUZZ_CHECK(info != nullptr, "the document is handed out");
      break;
    }
    case EngineOp::kModeIn: result = api.ModeIn(); break;
    case EngineOp::kModeOut: result = api.ModeOut(); break;
    case EngineOp::kSetDeviceInfo: result = api.SetDeviceInfo(call.kind); break;
    // The modulo in ReadEngineCall keeps this value from being read; if it were passed in, the
    // result would stay 0.
    case EngineOp::kCount: break;
  }
  FUZZ_CHECK(IsResultCode(result), "a listed result code");
  return result;
}

#endif  // PALVEX_FUZZ_ENGINE_OPS_H
