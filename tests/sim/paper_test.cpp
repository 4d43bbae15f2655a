// The paper state in the status byte, and its changes after a number of commands.
#include <gtest/gtest.h>

#include "sim/paper.h"
#include "sim_fixture.h"

namespace palvex::sim::testing {
namespace {

const Bytes kStatusRequest{0x1D, 0x72, 0x01};

struct PaperCase {
  const char* name;
  Paper paper;
  uint8_t byte;
};

class PaperBitsTest : public SimTest, public ::testing::WithParamInterface<PaperCase> {};

TEST_P(PaperBitsTest, StatusByteCarriesTheSensorBits) {
  // The paper bits join the byte's other bits (0x20: one that the paper leaves alone).
  printer.SetTransmitStatus(0x20);
  printer.SetPaper(GetParam().paper);
  EXPECT_EQ((Bytes{static_cast<uint8_t>(0x20 | GetParam().byte)}), Exchange(kStatusRequest));
  EXPECT_EQ(GetParam().paper, PaperOfName(PaperName(GetParam().paper)));
}

INSTANTIATE_TEST_SUITE_P(Paper, PaperBitsTest,
                         ::testing::Values(PaperCase{"Ok", Paper::Ok, 0x00},
                                           PaperCase{"NearEnd", Paper::NearEnd, 0x03},
                                           PaperCase{"Out", Paper::Out, 0x0F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, PaperChangesAfterTheCommandsCounted) {
  printer.AddPaperChange(2, Paper::NearEnd);
  printer.AddPaperChange(3, Paper::Out);
  EXPECT_EQ((Bytes{0x00}), Exchange(kStatusRequest));
  Send({0x55});  // unknown bytes do not count
  EXPECT_EQ((Bytes{0x00}), Exchange(kStatusRequest));
  EXPECT_EQ((Bytes{0x03}), Exchange(kStatusRequest));
  EXPECT_EQ((Bytes{0x0F}), Exchange(kStatusRequest));
  EXPECT_EQ(Paper::Out, printer.PaperState());
  printer.AddPaperChange(0, Paper::Ok);  // at once
  EXPECT_EQ((Bytes{0x00}), Exchange(kStatusRequest));
}

TEST(PaperNames, UnknownNameIsRefused) {
  EXPECT_FALSE(PaperOfName("empty"));
  EXPECT_FALSE(PaperOfName(""));
}

}  // namespace
}  // namespace palvex::sim::testing
