// The --sim-fault texts: the simulator's own command names, and the reason for a bad text.
#include "cli/serve/sim_faults.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/command_names.h"

namespace palvex::serve {
namespace {

using palvex::sim::CommandKind;
using palvex::sim::Fault;

// ParseSimFault turns a KIND:COMMAND text into a fault, or fills in an error that tells the user
// what was expected. One table checks accepted texts, and the other checks refused texts with the
// words their error must contain. The command list offered to users has to equal the simulator's
// own.
TEST(SimFaults, TakeTheSimulatorsCommandNames) {
  struct Row {
    const char* text;
    Fault::Kind kind;
    CommandKind command;
  };
  const Row rows[] = {
      {"silent:block-put", Fault::Kind::Silent, CommandKind::BlockStore},
      {"refuse:mode-in", Fault::Kind::Refuse, CommandKind::ModeIn},
      {"refuse:write", Fault::Kind::Refuse, CommandKind::DeviceInfoWrite},
      {"silent:devinfo", Fault::Kind::Silent, CommandKind::DeviceInfoRequest},  // older word
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string error;
    const auto fault = ParseSimFault(row.text, &error);
    // Stops the test at a refused text, because the next lines dereference the fault.
    ASSERT_TRUE(fault) << error;
    EXPECT_EQ(row.kind, fault->kind);
    EXPECT_EQ(row.command, fault->command);
  }
  EXPECT_EQ(palvex::sim::CommandNamesText(), SimFaultCommands());
}

TEST(SimFaults, ABadTextSaysWhatIsExpected) {
  struct Row {
    const char* text;
    const char* words;
  };
  // A wrong kind is answered with the overall form, while a missing or unknown command is answered
  // with the list of commands.
  const Row rows[] = {
      {"loud:load", "expected silent:COMMAND or refuse:COMMAND"},
      {"silent", "COMMAND is one of mode-in, mode-out, load"},
      {"refuse:print", "COMMAND is one of mode-in, mode-out, load"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string error;
    EXPECT_FALSE(ParseSimFault(row.text, &error));
    EXPECT_NE(std::string::npos, error.find(row.words)) << error;
  }
}

}  // namespace
}  // namespace palvex::serve
