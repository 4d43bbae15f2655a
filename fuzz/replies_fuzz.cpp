// Command builders and reply parsers, driven through ICommander and IParser as the link
// drives them. The expected bytes are written out here from the protocol, independently
// of the builders.
//
// Input: the command family (real-time, transmit status, device information), a
// function-code choice, then two builds (m, data) and a run of replies offered in order
// to one parser, as the blocks of one exchange.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "commands/device_info_command.h"
#include "commands/device_info_parser.h"
#include "commands/real_time_command.h"
#include "commands/real_time_parser.h"
#include "commands/transmit_status_command.h"
#include "commands/transmit_status_parser.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "palvex/palvex.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum class Family { kRealTime, kTransmitStatus, kDeviceInfo };

const Bytes kRealTimeCodes{6, 8, 102};
const Bytes kStatusCodes{1, 81};
const Bytes kDeviceInfoCodes{49, 50, 51, 52, 53, 54};
const Bytes kDeviceInfoParserCodes{49, 50, 51, 52, 53, 54, 149, 152};

// One of the known codes, or now and then any byte at all.
uint8_t PickCode(FuzzInput& in, const Bytes& known) {
  const size_t choice = in.Byte() % (known.size() + 1);
  return choice < known.size() ? known[choice] : in.Byte();
}

Bytes ToBytes(const ByteBuffer& buffer) {
  return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The bytes a build must give, or empty when the build must fail; `result` the code.
Bytes ExpectedCommand(Family family, uint8_t function, uint8_t m, const Bytes& data,
                      int32_t* result) {
  *result = PALVEX_SUCCESS;
  switch (family) {
    case Family::kRealTime: {
      Bytes bytes = Cat({0x10, 0x14, function}, data);
      if (function == 6 || function == 8)
        bytes = Cat(bytes, {0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08});
      return bytes;
    }
    case Family::kTransmitStatus:
      if (function != 1 && function != 81) {
        *result = PALVEX_ERROR_NOT_FOUND;
        return {};
      }
      return {0x1D, 0x72, function};
    case Family::kDeviceInfo: {
      if (function < 49 || function > 54) {
        *result = PALVEX_ERROR_NOT_FOUND;
        return {};
      }
      const bool longForm = function == 50 || function == 51;
      Bytes payload;
      if (m != 0xFF) payload.push_back(m);
      payload = Cat(payload, data);
      const uint32_t field = static_cast<uint32_t>(payload.size() + 1);
      Bytes bytes{0x1D, static_cast<uint8_t>(longForm ? 0x38 : 0x28), 0x49};
      for (int i = 0; i < (longForm ? 4 : 2); ++i) bytes.push_back((field >> (8 * i)) & 0xFF);
      bytes.push_back(function);
      return Cat(bytes, payload);
    }
  }
  return {};
}

std::unique_ptr<ICommander> NewCommand(Family family) {
  switch (family) {
    case Family::kRealTime: return std::make_unique<CRealTimeCommand>();
    case Family::kTransmitStatus: return std::make_unique<CTransmitStatusCommand>();
    case Family::kDeviceInfo: break;
  }
  return std::make_unique<CDeviceInfoCommand>();
}

std::unique_ptr<IParser> NewParser(Family family) {
  switch (family) {
    case Family::kRealTime: return std::make_unique<CRealTimeParser>();
    case Family::kTransmitStatus: return std::make_unique<CTransmitStatusParser>();
    case Family::kDeviceInfo: break;
  }
  return std::make_unique<CDeviceInfoParser>();
}

void CheckBuilds(Family family, FuzzInput& in) {
  std::unique_ptr<ICommander> command = NewCommand(family);
  ByteBuffer out{0xEE};
  FUZZ_CHECK(command->GetBytes(&out) == PALVEX_ERROR_NO_DATA && out.Empty(),
             "a command never built has no bytes");
  FUZZ_CHECK(command->GetBytes(nullptr) == PALVEX_ERROR_INVALID_ARGUMENT, "null output refused");

  // Two builds on one object: the second replaces the first entirely.
  for (int build = 0; build < 2; ++build) {
    const uint8_t function = PickCode(in, family == Family::kRealTime         ? kRealTimeCodes
                                          : family == Family::kTransmitStatus ? kStatusCodes
                                                                              : kDeviceInfoCodes);
    const uint8_t m = in.Byte() % 4 == 0 ? 0xFF : in.Byte();
    const bool withData = in.Bool();
    const Bytes data = in.ShortBytes();
    const ByteBuffer dataBuffer(data.data(), data.size());

    int32_t expectedResult = 0;
    // Real-time and status commands take no m; the status command takes no data.
    const Bytes usedData = withData && family != Family::kTransmitStatus ? data : Bytes{};
    const Bytes expected = ExpectedCommand(family, function, m, usedData, &expectedResult);
    const int32_t result = command->Build(function, m, withData ? &dataBuffer : nullptr);
    FUZZ_CHECK(result == expectedResult, "build result");

    out = ByteBuffer{0xEE, 0xEE};
    const int32_t got = command->GetBytes(&out);
    if (expected.empty()) {
      FUZZ_CHECK(got == PALVEX_ERROR_NO_DATA && out.Empty(), "a failed build leaves no bytes");
    } else {
      FUZZ_CHECK(got == PALVEX_SUCCESS && ToBytes(out) == expected, "built bytes");
    }
  }
}

bool EndsWith(const Bytes& whole, const Bytes& tail, size_t dropLast) {
  if (whole.size() < tail.size() + dropLast) return false;
  return std::equal(tail.begin(), tail.end(), whole.end() - dropLast - tail.size());
}

void CheckParses(Family family, FuzzInput& in) {
  std::unique_ptr<IParser> parser = NewParser(family);
  const uint8_t function =
      PickCode(in, family == Family::kRealTime         ? kRealTimeCodes
                   : family == Family::kTransmitStatus ? kStatusCodes
                                                       : kDeviceInfoParserCodes);
  parser->SetFunction(function);
  FUZZ_CHECK(parser->GetFunction() == function, "function code kept");
  FUZZ_CHECK(parser->GetData(nullptr) == PALVEX_ERROR_INVALID_ARGUMENT, "null output refused");

  Bytes data;  // what the parser holds, as the contract says it must
  bool finished = false;
  while (!in.Empty() && !finished) {
    size_t length = in.Byte();
    if (length == 0xFF) length = in.U16();
    const Bytes reply = in.Bytes(length);
    const uint8_t before = parser->GetFunction();
    const int32_t result = parser->Parse(ByteBuffer(reply.data(), reply.size()));

    ByteBuffer out{0xEE};
    const int32_t got = parser->GetData(&out);
    const Bytes now = ToBytes(out);
    FUZZ_CHECK((got == PALVEX_SUCCESS) == !now.empty(),
               "GetData answers 1 exactly when it gives data");

    const bool accepted = result == kParseComplete || result == kParseMoreBlocks;
    FUZZ_CHECK(accepted || result == PALVEX_ERROR_NO_DATA || result == PALVEX_ERROR_MALFORMED ||
                   result == PALVEX_ERROR_NOT_FOUND,
               "parse result is one of the listed codes");
    FUZZ_CHECK(!reply.empty() || result == PALVEX_ERROR_NO_DATA, "an empty reply is -6000");

    if (family != Family::kDeviceInfo) {
      // Each parse starts afresh and keeps the bytes in front of the reply's last byte.
      FUZZ_CHECK(result != kParseMoreBlocks, "one-block answers only");
      if (!accepted) {
        FUZZ_CHECK(now.empty(), "a refused reply leaves no data");
      } else if (family == Family::kTransmitStatus && function == 1) {
        FUZZ_CHECK(reply.size() == 1 && (reply[0] & 0x90) == 0 && now == reply, "status byte");
      } else {
        FUZZ_CHECK(EndsWith(reply, now, 1), "data stand right before the reply's last byte");
      }
      continue;
    }

    // The device-information parser adds each accepted block to what it holds.
    FUZZ_CHECK(parser->GetFunction() == before || (before == 149 && parser->GetFunction() == 49) ||
                   (before == 152 && parser->GetFunction() == 52),
               "function code only lowered from 149 or 152");
    if (!accepted) {
      FUZZ_CHECK(now == data, "a refused block leaves the data as they were");
      continue;
    }
    FUZZ_CHECK(now.size() >= data.size() && std::equal(data.begin(), data.end(), now.begin()),
               "a block adds to the data");
    const Bytes added(now.begin() + static_cast<std::ptrdiff_t>(data.size()), now.end());
    const uint8_t form = reply.size() > 1 ? reply[1] : 0;
    if (form == 0x24 || form == 0x23) {
      // Length-prefixed: status, two length bytes, then at least as many bytes as counted.
      FUZZ_CHECK(reply.size() >= 5 && EndsWith(reply, added, 0) && added.size() == reply.size() - 5,
                 "length-prefixed data follow the length");
      FUZZ_CHECK(added.size() >= static_cast<size_t>(reply[3] | (reply[4] << 8)),
                 "no fewer bytes than counted");
    } else {
      FUZZ_CHECK(EndsWith(reply, added, 1), "data stand right before the reply's last byte");
    }
    data = now;
    finished = result == kParseComplete;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzInput in(bytes, size);
  const Family family = static_cast<Family>(in.Byte() % 3);
  CheckBuilds(family, in);
  CheckParses(family, in);
  return 0;
}
