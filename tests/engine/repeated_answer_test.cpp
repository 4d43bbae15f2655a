// A printer that sends every answer twice: the copy of one answer lies in front of the
// next. Each operation below, in the order a host runs it, must report what the printer
// did (the copy dropped), and quickly, not after its whole wait.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/sim_printer.h"
#include "support/document_text.h"
#include "support/engine_rig.h"
#include "support/result_assert.h"

namespace {

using palvex::sim::Bytes;
using palvex::sim::CommandKind;
using palvex::sim::ExchangeSelector;
using palvex::sim::Fault;

int32_t PutBlock(CPalvex& engine) {
  const uint8_t data[] = {1, 2, 3};
  return engine.SetBlockData("N", 1, "B", 1, data, sizeof data, 0);
}

struct Row {
  const char* name;
  std::function<std::vector<int32_t>(EngineRig&)> run;  // one result per call
  std::function<void(EngineRig&)> check;                // what the printer holds after it
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"info", [](EngineRig& rig) { return std::vector<int32_t>{rig.engine.Load(0)}; },
       [](EngineRig& rig) {
         CJSONParser printers;
         ASSERT_RESULT(PALVEX_SUCCESS, printers.Parse(ByteBuffer(rig.printer.DeviceDocument())));
         EXPECT_EQ(DocumentText(&printers), DocumentText(rig.Document(PALVEX_DOCUMENT_DEVICE)));
       }},
      {"set",
       [](EngineRig& rig) {
         return std::vector<int32_t>{rig.engine.Load(0),
                                     rig.SetValue("Setting/Buzzer", "On", PALVEX_DOCUMENT_CHANGE),
                                     rig.engine.ModeIn(),
                                     rig.engine.SetDeviceInfo(PALVEX_DOCUMENT_CHANGE),
                                     rig.engine.ModeOut()};
       },
       [](EngineRig& rig) {
         EXPECT_NE(std::string::npos, rig.printer.DeviceDocument().find(R"("Buzzer":"On")"));
       }},
      {"block put",
       [](EngineRig& rig) {
         return std::vector<int32_t>{rig.engine.ModeIn(), PutBlock(rig.engine),
                                     rig.engine.ModeOut()};
       },
       [](EngineRig& rig) {
         EXPECT_EQ((Bytes{1, 2, 3}), rig.printer.Block({'N'}, {'B'}).value_or(Bytes{}));
       }},
      {"block delete",
       [](EngineRig& rig) {
         rig.printer.SetBlock({'N'}, {'B'}, {7});
         return std::vector<int32_t>{rig.engine.ModeIn(),
                                     rig.engine.DeleteBlockData("N", 1, "B", 1),
                                     rig.engine.ModeOut()};
       },
       [](EngineRig& rig) { EXPECT_EQ(0u, rig.printer.BlockCount()); }},
      {"mode in and out",
       [](EngineRig& rig) {
         return std::vector<int32_t>{rig.engine.ModeIn(), rig.engine.ModeOut()};
       },
       [](EngineRig&) {}},
  };
  return rows;
}

TEST(RepeatedAnswerTest, EveryOperationTakesItsOwnAnswer) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    EngineRig rig(EngineRig::On::Sim);
    rig.printer.AddFault(ExchangeSelector::Every(), Fault::Twice());
    const std::vector<int32_t> results = row.run(rig);
    for (int32_t result : results) EXPECT_RESULT(PALVEX_SUCCESS, result);
    row.check(rig);
    EXPECT_FALSE(rig.printer.InSettingMode());
    // Each answer was there at once: no exchange waited for anything.
    EXPECT_GT(2000u, rig.Now());
    // The copy left at the end stands in front of the next operation's answers.
    EXPECT_RESULT(PALVEX_SUCCESS, rig.engine.Load(0));
    EXPECT_FALSE(rig.printer.InSettingMode());
  }
}

// A sound printer's exchanges are the same whether or not the engine has taken an answer
// before: what is remembered of it changes no call on the port.
TEST(RepeatedAnswerTest, SoundPrinterSeesTheSameCalls) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    EngineRig rig(EngineRig::On::Sim);
    row.run(rig);
    const auto calls = rig.printer.PortCalls();
    const auto received = rig.printer.Received();
    const uint32_t took = rig.Now();

    // The same operation on a second printer, after an exchange that left an answer
    // remembered.
    EngineRig again(EngineRig::On::Sim);
    ASSERT_RESULT(PALVEX_SUCCESS, again.engine.ModeIn());
    ASSERT_RESULT(PALVEX_SUCCESS, again.engine.ModeOut());
    again.printer.ClearRecord();
    const uint32_t start = again.Now();
    row.run(again);
    EXPECT_EQ(received, again.printer.Received());
    ASSERT_EQ(calls.size(), again.printer.PortCalls().size());
    for (size_t i = 0; i < calls.size(); ++i) {
      const auto& a = calls[i];
      const auto& b = again.printer.PortCalls()[i];
      EXPECT_EQ(a.call, b.call) << i;
      EXPECT_EQ(a.status, b.status) << i;
      EXPECT_EQ(a.given, b.given) << i;
      EXPECT_EQ(a.reported, b.reported) << i;
    }
    EXPECT_EQ(took, again.Now() - start);
  }
}

}  // namespace
