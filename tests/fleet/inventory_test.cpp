/*
 * Feeds inventory texts to ParseInventory and compares what comes back with a table. Each row
 * expects either printers or problems: the printers are flattened to short strings by
 * PrintersText, and problems are matched by line number and a part of their words. Line numbers
 * start at 1 and count comments and blank lines; 0 stands for a problem of the text as a whole,
 * such as an empty list.
 */
#include "cli/fleet/inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace palvex::fleet {
namespace {

// "line:uri|name" per printer (and "|identity" when one is expected), "line:words" per
// problem: compact enough for a table.
std::vector<std::string> PrintersText(const std::vector<Printer>& printers) {
  std::vector<std::string> texts;
  for (const Printer& p : printers) {
    texts.push_back(std::to_string(p.line) + ":" + p.uri + "|" + p.name +
                    (p.identity.empty() ? "" : "|" + p.identity));
  }
  return texts;
}

struct InventoryCase {
  // Used as the gtest name of the row, so it must be unique and free of spaces.
  const char* name;
  std::string text;
  std::vector<std::string> printers;  // expected when there are no problems
  std::vector<std::string> problems;  // "LINE:" and a part of the words
};

class InventoryParse : public ::testing::TestWithParam<InventoryCase> {};

TEST_P(InventoryParse, Row) {
  const InventoryCase& row = GetParam();
  std::vector<LineProblem> problems;
  const std::vector<Printer> printers = ParseInventory(row.text, &problems);
  // Stops the test on a difference, as the loop below uses one index for both lists.
  ASSERT_EQ(row.problems.size(), problems.size());
  for (size_t i = 0; i < problems.size(); ++i) {
    const std::string expected = row.problems[i];
    const size_t colon = expected.find(':');
    EXPECT_EQ(expected.substr(0, colon), std::to_string(problems[i].line)) << problems[i].words;
    EXPECT_NE(problems[i].words.find(expected.substr(colon + 1)), std::string::npos)
        << problems[i].words;
  }
  // With problems expected, the printers returned beside them are left unchecked.
  if (row.problems.empty()) {
    EXPECT_EQ(row.printers, PrintersText(printers));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InventoryParse,
    ::testing::Values(
        InventoryCase{"AddressAndName",
                      "tcp://10.0.0.1 counter 1\ntcp://10.0.0.2:9100\tback office  \n",
                      {"1:tcp://10.0.0.1|counter 1", "2:tcp://10.0.0.2:9100|back office"},
                      {}},
        InventoryCase{"TheLastWordSerialIsTheIdentityExpected",
                      "tcp://10.0.0.1 counter 1  serial=SN1 # till\n"
                      "tcp://10.0.0.2 serial=SN2\n"
                      "tcp://10.0.0.3 serial=no the name\n",
                      {"1:tcp://10.0.0.1|counter 1|SN1", "2:tcp://10.0.0.2|tcp://10.0.0.2|SN2",
                       "3:tcp://10.0.0.3|serial=no the name"},
                      {}},
        InventoryCase{"AnEmptySerialIsABadLine",
                      "tcp://10.0.0.1 till serial=\n",
                      {},
                      {"1:no identity after \"serial=\""}},
        InventoryCase{"NameDefaultsToTheAddress",
                      "serial:/dev/ttyUSB0?baud=115200\n",
                      {"1:serial:/dev/ttyUSB0?baud=115200|serial:/dev/ttyUSB0?baud=115200"},
                      {}},
        InventoryCase{
            "CommentsBlankLinesAndLineNumbers",
            "# shop 12\n\n   \ntcp://a  front # the one by the door\nfile:/dev/usb/lp0 # no name\n",
            {"4:tcp://a|front", "5:file:/dev/usb/lp0|file:/dev/usb/lp0"},
            {}},
        InventoryCase{"HashInsideAWordStays", "tcp://a shop#12\n", {"1:tcp://a|shop#12"}, {}},
        InventoryCase{"CrLfAndByteOrderMark",
                      "\xEF\xBB\xBFtcp://a one\r\ntcp://[::1]:9101 two\r\n",
                      {"1:tcp://a|one", "2:tcp://[::1]:9101|two"},
                      {}},
        InventoryCase{"NoNewlineAtTheEnd", "tcp://a", {"1:tcp://a|tcp://a"}, {}},
        InventoryCase{"SimRepeatsWithNames", "sim a\nsim b\n", {"1:sim|a", "2:sim|b"}, {}},
        InventoryCase{"EveryBadLineWithItsNumber",
                      "tcp://ok\nhttp://x\ntcp://\ntcp://h:99999\nserial:\ntcp://[::1\ntcp://h:\n"
                      "tcp://::1\n",
                      {},
                      {"2:no port address", "3:no host", "4:no port number", "5:no device",
                       "6:no \"]\"", "7:no port number", "8:tcp://[::1]:9100"}},
        InventoryCase{"RepeatedAddress",
                      "tcp://a one\ntcp://b two\ntcp://a three\n",
                      {},
                      {"3:already on line 1"}},
        InventoryCase{"OnePrinterInOtherSpellings",
                      "tcp://10.0.0.1 a\ntcp://10.0.0.1:9100 b\ntcp://010.0.0.1 c\n"
                      "tcp://8.0.0.1:9100?connect=500 d\ntcp://[0::1] e\ntcp://[::1]:9100 f\n"
                      "tcp://Printer.local g\ntcp://printer.LOCAL:9100 h\n"
                      "serial:/dev/ttyUSB0 i\nfile:/dev//ttyUSB0 j\n",
                      {},
                      {"2:already on line 1 as tcp://10.0.0.1", "4:already on line 3",
                       "6:already on line 5", "8:already on line 7", "10:already on line 9"}},
        InventoryCase{"OtherPortsAndHostsAreOtherPrinters",
                      "tcp://10.0.0.1 a\ntcp://10.0.0.1:9101 b\ntcp://10.0.0.2 c\n"
                      "tcp://printer d\nserial:/dev/ttyUSB1 e\n",
                      {"1:tcp://10.0.0.1|a", "2:tcp://10.0.0.1:9101|b", "3:tcp://10.0.0.2|c",
                       "4:tcp://printer|d", "5:serial:/dev/ttyUSB1|e"},
                      {}},
        InventoryCase{
            "RepeatedName", "tcp://a one\ntcp://b one\n", {}, {"2:\"one\" is already on line 1"}},
        InventoryCase{"ProblemsInLineOrder",
                      "tcp://a x\ntcp://a y\nbogus\n",
                      {},
                      {"2:already on line 1", "3:no port address"}},
        InventoryCase{"Empty", "# nothing here\n\n", {}, {"0:no printers"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace palvex::fleet
