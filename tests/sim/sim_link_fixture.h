// The simulator behind the engine's link: exchanges made with the real command builders,
// parsers and transactions, on the virtual clock.
#ifndef PALVEX_TESTS_SIM_SIM_LINK_FIXTURE_H
#define PALVEX_TESTS_SIM_SIM_LINK_FIXTURE_H

#include "commands/device_info_command.h"
#include "commands/device_info_parser.h"
#include "link/engine_base.h"
#include "sim_fixture.h"

namespace palvex::sim::testing {

class SimLinkTest : public SimTest {
 protected:
  SimLinkTest() : link(&printer, clock) {}

  struct Outcome {
    int32_t result;
    Bytes data;
    uint8_t function;  // the parser's function code afterwards
  };

  /// One device-information transaction: `function`, m and data built by the real
  /// builder; the answer parsed for `parserFunction`.
  Outcome Transact(uint8_t function, uint8_t m, const Bytes& data, uint8_t parserFunction,
                   uint32_t timeoutMs = 10000) {
    CDeviceInfoCommand command;
    const ByteBuffer payload(data.data(), data.size());
    command.Build(function, m, data.empty() ? nullptr : &payload);
    CDeviceInfoParser parser;
    parser.SetFunction(parserFunction);
    const int32_t result = link.Transact(&command, &parser, timeoutMs);
    ByteBuffer collected;
    parser.GetData(&collected);
    return {result, collected.Bytes(), parser.GetFunction()};
  }

  CEngineBase link;
};

}  // namespace palvex::sim::testing

#endif  // PALVEX_TESTS_SIM_SIM_LINK_FIXTURE_H
