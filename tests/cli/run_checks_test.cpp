// The run functions without the parser: what the command line cannot check is a usage
// failure before any printer is reached, a port opened or a socket bound. The printer here
// refuses connections, so that a check done too late shows as exit code 3.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cli/commands.h"
#include "cli/support/failure.h"

namespace palvex::cli {
namespace {

using Kind = fleet::Operation::Kind;

// Calls the run functions directly, with options built in code, and expects each bad input to end
// in a Failure with a given exit code and piece of message. The builders supply the options that a
// row does not care about, and the row then adds its one mistake. The rows run in turn inside one
// test, and each Failure is caught within its own turn, so a row with the wrong code or words does
// not hide the rows after it.
GlobalOptions NobodyListening() {
  GlobalOptions global;
  global.port = "tcp://127.0.0.1:1?connect=500";
  return global;
}

// The address is stored as given, so a bad one is left for RunSim to find.
SimOptions Sim(const std::string& listen) {
  SimOptions options;
  options.listen = listen;
  return options;
}

// /dev/null counts as a named inventory and reads as empty, so a row gets past the check for
// missing printers and has to fail on its own mistake.
FleetOptions Fleet() {
  FleetOptions options;
  options.inventory = "/dev/null";
  return options;
}

// One call that must fail, with the exit code and words that tell this refusal from another.
struct Row {
  const char* what;
  std::function<void()> run;
  ExitCode code;
  const char* words;  // a part of the message
};

TEST(RunChecks, RefuseWhatTheParserCannotCheckBeforeAnyPrinter) {
  const GlobalOptions global = NobodyListening();
  // A copy, so that the trace reaches only the fleet row that must refuse it.
  GlobalOptions traced = global;
  traced.trace = "trace.txt";
  const Row rows[] = {
      {"get, an empty key",
       [&] {
         RunGet(global, {{"A", ""}});
       },
       ExitCode::Usage, "error: KEY: a key path may not be empty"},
      {"set, no equals",
       [&] {
         RunSet(global, {{"A=1", "Setting/Density"}});
       },
       ExitCode::Usage, "error: KEY=VALUE: expected KEY=VALUE, got \"Setting/Density\""},
      {"set, no key", [&] { RunSet(global, {{"=5"}}); }, ExitCode::Usage, "KEY=VALUE"},
      {"block put, an empty file",
       [&] {
         // /dev/null can be read but yields no bytes, which is a usage error; the missing file in
         // the next row is a file error.
         RunBlockPut(global, {{"A", "B"}, "/dev/null"});
       },
       ExitCode::Usage, "is empty; a block holds at least one byte"},
      {"block put, no file",
       [&] {
         RunBlockPut(global, {{"A", "B"}, "/nonexistent/b.bin"});
       },
       ExitCode::File, "cannot read /nonexistent/b.bin"},
      {"fleet, no printers named", [&] { RunFleet(global, FleetOptions{}, Kind::Info); },
       ExitCode::Usage, "give --inventory FILE or --retry REPORT"},
      {"fleet, a trace", [&] { RunFleet(traced, Fleet(), Kind::Info); }, ExitCode::Usage,
       "--trace is for one printer"},
      {"fleet get, an empty key",
       [&] {
         FleetOptions options = Fleet();
         options.keys = {""};
         RunFleet(global, options, Kind::Get);
       },
       ExitCode::Usage, "a key path may not be empty"},
      {"fleet set, no equals",
       [&] {
         FleetOptions options = Fleet();
         options.assignments = {"NoEquals"};
         RunFleet(global, options, Kind::Set);
       },
       ExitCode::Usage, "expected KEY=VALUE"},
      {"sim, no port", [] { RunSim(Sim("127.0.0.1")); }, ExitCode::Usage, "HOST:PORT"},
      {"sim, --silent of no command",
       [] {
         // Port 0 asks the system for a free port, so the address is valid here. The first name is
         // a known command and the second is not, so the whole list has to be checked.
         SimOptions options = Sim("127.0.0.1:0");
         options.setup.silentOn = {"mode-in", "nothing"};
         RunSim(options);
       },
       ExitCode::Usage, "--silent: no command called nothing"},
      {"sim, --refuse of no command",
       [] {
         // "write" is accepted and "writes" is not, so names must match in full.
         SimOptions options = Sim("127.0.0.1:0");
         options.setup.refuseOn = {"write", "writes"};
         RunSim(options);
       },
       ExitCode::Usage, "--refuse: no command called writes"},
      {"sim, --faulty beyond the printers",
       [] {
         SimOptions options = Sim("127.0.0.1:0");
         options.printers = 2;
         // Printers are counted from 0: with two of them the last is 1, and 2 is already beyond
         // it.
         options.faulty = "2";
         RunSim(options);
       },
       ExitCode::Usage, "beyond the last printer"},
      {"serve, no port to listen on",
       [&] {
         ServeOptions options;
         options.listen = "127.0.0.1";
         RunServe(global, options);
       },
       ExitCode::Usage, "error: "},
      {"serve, a fault of no kind",
       [&] {
         ServeOptions options;
         options.listen = "127.0.0.1:0";
         // The command after the colon is a known one; it is the kind "loud" that must be refused.
         options.simFaults = {"loud:write"};
         RunServe(global, options);
       },
       ExitCode::Usage, "--sim-fault"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    try {
      row.run();
      // Reached when the run function returned, which means that it accepted the bad input.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(static_cast<int>(row.code), static_cast<int>(failure.Code())) << failure.what();
      EXPECT_NE(std::string::npos, std::string(failure.what()).find(row.words)) << failure.what();
    }
  }
}

}  // namespace
}  // namespace palvex::cli
