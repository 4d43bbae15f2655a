// What discover writes (an inventory fleet reads as it is, JSON lines) and the comparison
// with an earlier inventory: new, missing, moved by identity.
#include "cli/status/discover_inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace palvex::status {
namespace {

// Makes up scan results and checks them on three paths: written as an inventory and read back,
// written as JSON lines, and compared with an earlier inventory. KnownPrinters is the reader both
// for the round trip and for the earlier list, which Compare sets against the results found and
// the addresses scanned. Printer and Other make the two kinds of result; an empty identity stands
// for a printer that did not identify itself.
Found Printer(const std::string& uri, const std::string& identity,
              tasks::Readiness readiness = tasks::Readiness::Ready) {
  Found found;
  found.uri = uri;
  found.printer = true;
  found.reading.port = uri;
  found.reading.reachable = true;
  found.reading.readiness = readiness;
  found.reading.statusByte = readiness == tasks::Readiness::PaperOut ? 0x0F : 0x00;
  found.identified = !identity.empty();
  found.identity = {identity.empty() ? "" : "SIM-80", identity};
  return found;
}

// An open port without a printer behind it: the printer field keeps its default, which the JSON
// test shows as false.
Found Other(const std::string& uri) {
  Found found;
  found.uri = uri;
  found.reading.port = uri;
  found.reading.reachable = true;
  found.reading.why = "error -64: no answer";
  return found;
}

TEST(DiscoverInventory, FleetReadsTheInventoryAsItIsAndTheIdentitiesComeBack) {
  const std::vector<Found> found{Printer("tcp://10.0.0.2:9100", "SN 1"),
                                 Other("tcp://10.0.0.3:9100"),
                                 Printer("tcp://10.0.0.4:9100", "SN 1"),
                                 Printer("tcp://[::1]:9101", "", tasks::Readiness::PaperOut)};
  const std::string text = InventoryText(found, "scan of shop 12");
  // Blanks in a serial become underscores, as blanks separate the fields. The repeated SN_1 gets
  // the name SN_1-2 but keeps its serial=, and the unidentified printer is named by host and port.
  // The port that is no printer goes last as a comment line, so three entries are read back.
  EXPECT_EQ(
      "# scan of shop 12\n"
      "tcp://10.0.0.2:9100   SN_1   serial=SN_1   # model=SIM-80 ready\n"
      "tcp://10.0.0.4:9100   SN_1-2   serial=SN_1   # model=SIM-80 ready\n"
      "tcp://[::1]:9101   [::1]:9101   # paper out\n"
      "# tcp://10.0.0.3:9100   open, not a printer: error -64: no answer\n",
      text);
  std::vector<fleet::LineProblem> problems;
  const std::vector<KnownPrinter> known = KnownPrinters(text, &problems);
  fleet::CheckDistinct({known[0].printer, known[1].printer, known[2].printer}, &problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(3u, known.size());
  EXPECT_EQ("tcp://10.0.0.4:9100", known[1].printer.uri);
  EXPECT_EQ("SN_1-2", known[1].printer.name);
  EXPECT_EQ("SN_1", known[1].identity);
  EXPECT_EQ("SN_1", known[1].printer.identity) << "the identity fleet checks";
  EXPECT_EQ("", known[2].identity);
}

TEST(DiscoverInventory, JsonLinesOnePerOpenPort) {
  // The status byte is written in decimal: Printer sets 0x0F for paper out, hence 15.
  EXPECT_EQ(R"({"uri":"tcp:\/\/10.0.0.2:9100","printer":true,"state":"paper-out",)"
            R"("statusByte":15,"model":"SIM-80","identity":"A"})"
            "\n"
            R"({"uri":"tcp:\/\/10.0.0.3:9100","printer":false,"why":"error -64: no answer"})"
            "\n",
            JsonLines({Printer("tcp://10.0.0.2:9100", "A", tasks::Readiness::PaperOut),
                       Other("tcp://10.0.0.3:9100")}));
}

std::vector<KnownPrinter> Inventory(const std::string& text) {
  std::vector<fleet::LineProblem> problems;
  auto known = KnownPrinters(text, &problems);
  EXPECT_TRUE(problems.empty());
  return known;
}

std::vector<std::string> Texts(const std::vector<Change>& changes) {
  std::vector<std::string> texts;
  for (const Change& change : changes) texts.push_back(ChangeText(change));
  return texts;
}

TEST(DiscoverCompare, NewMissingAndMovedByIdentity) {
  // An address without a port stands for port 9100, so till is in place; identity= in a comment
  // counts as much as serial=.
  const auto known = Inventory(
      "tcp://10.0.0.2          till     serial=A\n"
      "tcp://10.0.0.3:9100     kitchen  # identity=B (an inventory of an earlier discover)\n"
      "tcp://10.0.0.4:9100     bar      # identity=C\n"
      "tcp://10.0.0.5:9100     office\n"
      "tcp://192.0.2.1:9100    far      # identity=F (not scanned)\n");
  const std::vector<Found> found{
      Printer("tcp://10.0.0.2:9100", "A"),  // in place (another spelling of the address)
      Printer("tcp://10.0.0.9:9100", "B"),  // moved
      Printer("tcp://10.0.0.5:9100", "E"),  // in place: the inventory knows no identity
      Printer("tcp://10.0.0.7:9100", "G"),  // new
      Printer("tcp://10.0.0.8:9100", ""),   // new, unidentified
      Other("tcp://10.0.0.4:9100"),         // C's address answers, but not as a printer
  };
  std::vector<std::string> scanned;
  for (int i = 2; i <= 9; ++i) scanned.push_back("tcp://10.0.0." + std::to_string(i) + ":9100");
  const std::vector<std::string> expected{
      "moved    tcp://10.0.0.9:9100  kitchen  identity=B  (was at tcp://10.0.0.3:9100)",
      "new      tcp://10.0.0.7:9100  identity=G",
      "new      tcp://10.0.0.8:9100",
      "missing  tcp://10.0.0.4:9100  bar  identity=C",
  };
  EXPECT_EQ(expected, Texts(Compare(known, found, scanned)));
}

TEST(DiscoverCompare, AnotherPrinterInAKnownPlace) {
  const auto known = Inventory(
      "tcp://10.0.0.2:9100  till  # identity=A\n"
      "tcp://10.0.0.3:9100  bar   # identity=B\n");
  // B took A's address; A is gone.
  const std::vector<Found> found{Printer("tcp://10.0.0.2:9100", "B")};
  // One result gives two changes, because identity outranks address: B is recognised in its new
  // place, and A is missing although a printer answers at its address.
  const std::vector<std::string> expected{
      "moved    tcp://10.0.0.2:9100  bar  identity=B  (was at tcp://10.0.0.3:9100)",
      "missing  tcp://10.0.0.2:9100  till  identity=A",
  };
  EXPECT_EQ(expected, Texts(Compare(known, found, {"tcp://10.0.0.2:9100", "tcp://10.0.0.3:9100"})));
  // A move does not need the scanned addresses: with an empty list it is still the first change.
  EXPECT_EQ(R"({"change":"moved","uri":"tcp:\/\/10.0.0.2:9100","from":"tcp:\/\/10.0.0.3:9100",)"
            R"("name":"bar","identity":"B"})",
            ChangeJson(Compare(known, found, {})[0]));
}

}  // namespace
}  // namespace palvex::status
