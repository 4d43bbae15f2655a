// Every subcommand of the tool and its options, declared into plain option structs
// (cli/options.h), and one table from each subcommand to its run function
// (cli/commands.h). The only file that includes the argument parser.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/serve/sim_faults.h"
#include "cli/support/failure.h"
#include "cli/support/port_help.h"
#include "cli/support/version_text.h"
#include "sim/command_names.h"

namespace palvex::cli {
namespace {

using FleetKind = fleet::Operation::Kind;

// After the port forms of this system (cli/support/port_help.h).
constexpr const char* kExitCodes = R"(
Exit codes:
  0  success
  1  the printer or the library reported a failure ("error <code>: <words>" on stderr)
  2  usage error, or settings refused before anything was written (apply, restore)
  3  the port could not be opened
  4  a local file could not be read or written
  5  the operation succeeded, but the printer may still be in its setting mode (a refused or
     unanswered mode-out; a warning on stderr says so): leave it with `palvex mode out`.
     A failure whose mode-out failed too keeps its own code, with the same warning
  6, 7  status: paper near end, paper out
  8  apply, restore, backup: the printer's identity is not the one expected; not touched
  diff has its own: 0 the same, 1 they differ, 2 failed
  130, 143  stopped by Ctrl-C (SIGINT) or SIGTERM: the running printer call ends, then the
     printer leaves its setting mode (not after `mode in`: stderr says where the printer
     is); a second one ends at once (then `palvex mode out`))";

// Shown by "fleet --help" and also by the fleet subcommands that set no footer of their own (info,
// get, set, status, block and its members), because CLI11 gives a new subcommand its parent's
// footer. backup, apply and diff replace it. The text promises report fields and exit codes, so a
// change to either in the fleet run must be made here too.
constexpr const char* kFleetFooter =
    R"(Inventory (--inventory FILE): one printer a line, its port address (as for --port) and,
after white space, optionally its name and, as the last word, serial=VALUE: the identity
expected there (palvex discover writes it); a printer with another is not touched and is
reported as "mismatch". "#" at the start of a line or after white space begins a comment.
Addresses and names must be distinct. Bad lines are reported with their numbers and nothing
is run. Example:
  # shop 12
  tcp://10.1.12.20        counter 1
  tcp://10.1.12.21:9100   counter 2   serial=SN00021

Report (stdout or --report FILE): one JSON object a line per printer, in the order they
finish: name, uri, status (ok, failed, not-run, interrupted, mismatch), result (the
library's result code), words, step and detail (on failure), leftInSettingMode (when the
mode-out failed, whatever the status), ms, values (info, get, status), serial (the
inventory's), identity (the printer's, where read), file (backup), changed or drifted and
keys (apply, diff: each key's outcome).
--retry REPORT runs again on every printer of REPORT whose status is not ok, and on
those ok but left in the setting mode (the operation is repeated, then the mode left).

--canary N runs the first N printers before the others; when one fails (or mismatches)
no other starts. --max-fail PERCENT starts no printer once that share of all the printers
has failed (at least one). Printers kept from starting are reported as not-run, with why.

Ctrl-C (or SIGTERM): the printers at work finish, the others are reported as not-run;
a second Ctrl-C ends at once, the printers at work reported as interrupted.

Each printer at work holds one open file (its connection); the soft limit (ulimit -n)
is raised as far as the hard limit allows, and --jobs is lowered to what it allows.

Exit codes: 0 every printer succeeded; 1 at least one failed (also when --canary or
--max-fail then kept others from starting); 2 usage error or a bad inventory or report
line; 4 a file could not be read or written; 5 none failed, but at least one may still be
in its setting mode (its line has "leftInSettingMode"); 8 none failed, but at least one had
another identity than its serial= (not touched); 130 interrupted by Ctrl-C (SIGINT), 143 by
SIGTERM, some printers not run. fleet diff has its own (see fleet diff --help).)";

// Has to run before the first add_subcommand: a CLI11 subcommand copies settings such as the
// footer and the option style from its parent when it is created, and later changes to the parent
// do not reach it.
void DeclareTool(CLI::App& app, GlobalOptions& global) {
  app.set_version_flag("--version", VersionText());
  // Sets both the least and the most to one, so "palvex" without a subcommand is a usage error.
  // ParseCommandLine relies on this when it looks for the one command to run.
  app.require_subcommand(1);
  // Options start with '-' on every system: on Windows CLI11 would also take "/x" for
  // one, and a path such as /tmp/a.bin with it. Before the subcommands, which take it over.
  app.allow_windows_style_options(false);
  // kExitCodes opens with a line break, so the two texts need no separator. Commands without a
  // footer of their own, such as info and get, show this one in their help.
  app.footer(std::string(PortFormsHelp()) + kExitCodes);  // before the subcommands take it
  // These options belong to the tool, and fallthrough is off except under "command", so they are
  // written before the subcommand: "palvex --port P info". capture_default_str copies the field's
  // present value into the help, which keeps the default in one place, the option struct.
  app.add_option("--port", global.port, "the printer's port (see below)")->capture_default_str();
  app.add_option("--trace", global.trace, "write every port call and the bytes both ways to FILE");
  app.add_flag("--no-mode-switch", global.noModeSwitch,
               "run set and the block commands without entering and leaving the setting mode");
}

// Used by every command that names a block, so the two names read the same in each. CLI11 fills
// positionals in the order they were added: a caller that also takes FILE must call this first, or
// "put A B f.bin" would take A as the file.
void DeclareNames(CLI::App& command, tasks::BlockName& name) {
  command.add_option("NAME1", name.name1, "first name of the block")->required();
  command.add_option("NAME2", name.name2, "second name of the block")->required();
}

// The first flag changes what is asked of the printer, the second only how the answer is printed.
void DeclareInfo(CLI::App& info, Options& options) {
  info.add_flag("--extended", options.info.extended, "ask for the length-prefixed answer form");
  info.add_flag("--compact", options.info.compact, "print the JSON on one line");
}

// required() makes the parser refuse a get without a key, before a run function is called. The
// paths are stored as typed; nothing here splits them at "/".
void DeclareGet(CLI::App& get, Options& options) {
  get.add_option("KEY", options.get.keys,
                 "key path, members separated by \"/\" (e.g. Setting/Density)")
      ->required();
}

// The text is stored whole: splitting it at "=" is left to the code that reads the assignments.
void DeclareSet(CLI::App& set, Options& options) {
  set.add_option("KEY=VALUE", options.set.assignments, "a string value for a key path")->required();
}

void DeclareBlockList(CLI::App& list, Options& options) {
  list.add_flag("--compact", options.blockList.compact, "print the JSON on one line");
}

// --raw here changes the form in which the printer is asked for the block, while the --raw of
// "command" changes how bytes already built are written. The two share a name but not a field.
void DeclareBlockGet(CLI::App& get, Options& options) {
  BlockGetOptions& block = options.blockGet;
  DeclareNames(get, block.name);
  get.add_option("-o,--output", block.output, "file for the bytes (default: standard output)");
  get.add_flag("--raw", block.raw,
               "ask for the plain-byte answer form instead of hexadecimal text");
}

void DeclareBlockPut(CLI::App& put, Options& options) {
  BlockPutOptions& block = options.blockPut;
  DeclareNames(put, block.name);
  put.add_option("FILE", block.file, "the block's bytes (\"-\": standard input)")->required();
  // By the rule in the help, a file of 3.5 MiB has 3 whole MiB and gets 30 s, and one of 200 KiB
  // has none and gets the least, 10 s. 0 has to stay allowed here, unlike in the status timeouts,
  // whose range starts at 1.
  put.add_option("--timeout", block.timeoutMs,
                 "ms to wait for the printer's answer (0: 10 s per whole MiB, at least 10 s)")
      ->capture_default_str();
}

void DeclareBlockDelete(CLI::App& remove, Options& options) {
  DeclareNames(remove, options.blockDelete.name);
}

void DeclareCommand(CLI::App& command, Options& options) {
  // The flag sits on the group, so one field serves the four kinds of command.
  command.add_flag("--raw", options.command.raw,
                   "write the bytes themselves instead of hexadecimal text");
  // Reaches the kinds because the table adds them after this call: a subcommand copies the
  // fallthrough setting when it is created. Without it "command --raw mode-in" would still work,
  // but "command mode-in --raw" would be refused.
  command.fallthrough();  // --raw also after the kind
}

// Writes into the same field as the FILE of "command block". That works because one command line
// can name only one of the two.
void DeclareCommandDeviceInfo(CLI::App& devinfo, Options& options) {
  devinfo.add_option("FILE", options.command.file, "the bytes to wrap (\"-\": standard input)")
      ->required();
}

// Takes its arguments in the order of "block put" (NAME1, NAME2, FILE), so the same words can
// follow either command.
void DeclareCommandBlock(CLI::App& block, Options& options) {
  DeclareNames(block, options.command.name);
  block.add_option("FILE", options.command.file, "the block's bytes (\"-\": standard input)")
      ->required();
}

// The options for where, how many and which printers misbehave go into SimOptions itself; the
// others go into its SimSetup, the description of a printer.
void DeclareSim(CLI::App& sim, Options& options) {
  SimOptions& simOptions = options.sim;
  SimSetup& setup = simOptions.setup;
  // By the help, port 9100 with --printers 3 puts the printers on 9100, 9101 and 9102, the same
  // ports that the range 9100-9102 names directly.
  sim.add_option("--listen", simOptions.listen,
                 "HOST:PORT to listen on (port 0: a free one; the address is printed), or "
                 "HOST:FIRST-LAST for a printer on each port of the range")
      ->required();
  // The check runs while the command line is parsed, so 0 or a number above kMostSimPrinters ends
  // as a usage error before the simulator is started.
  sim.add_option("--printers", simOptions.printers,
                 "printers on PORT, PORT+1, ... (port 0: each on a free port)")
      ->check(CLI::Range(size_t{1}, kMostSimPrinters))
      ->capture_default_str();
  // Positions count from 0: 0,5,10-12 picks five printers, the first, the sixth and the eleventh
  // to thirteenth. The help names the options that this limits, so a new option for misbehaviour
  // has to be added to that list as well.
  sim.add_option("--faulty", simOptions.faulty,
                 "only the printers at these positions (0 the first; e.g. 0,5,10-12) take "
                 "--delay, --pieces, --refuse-writes, --silent, --refuse, --paper and "
                 "--paper-change; default: all");
  sim.add_option("--doc", setup.documentFile, "the printer's device information (a JSON object)");
  sim.add_option("--blocks", setup.blocksDir,
                 "blocks to start with: DIR/NAME1/NAME2 holds a block");
  // Blocks here are the parts an answer is divided into, not the named data blocks that --blocks
  // loads.
  sim.add_option("--block-size", setup.blockSize,
                 "data bytes per answer block (0: every answer in one block)");
  sim.add_option("--pieces", setup.pieceSize, "send every answer in pieces of this many bytes");
  sim.add_option("--piece-gap", setup.pieceGapMs, "ms between the pieces");
  sim.add_option("--delay", setup.delayMs, "ms from each command to its answer");
  sim.add_flag("--refuse-writes", setup.refuseWrites,
               "refuse device-information writes, block stores and deletes");
  // The names in the help come from sim::CommandNamesText(), so the text follows that list.
  // type_name only sets the word shown after the option; it checks nothing.
  sim.add_option("--silent", setup.silentOn,
                 "never answer these commands: " + sim::CommandNamesText())
      ->type_name("COMMAND");
  sim.add_option("--refuse", setup.refuseOn,
                 "refuse these commands (COMMAND as for --silent): a write, store, delete or "
                 "mode change is refused, a read answered without data")
      ->type_name("COMMAND");
  sim.add_option("--paper", setup.paper,
                 "the paper state that the status request reports: ok, near-end or out")
      ->capture_default_str();
  // Each count starts from the change before it: with 3:near-end 2:out the paper is near its end
  // once 3 commands have been answered, and out after 2 more, 5 in all. The order in which they
  // are given is therefore part of their meaning.
  sim.add_option("--paper-change", setup.paperChanges,
                 "N:STATE: the paper becomes STATE once N more commands have been answered "
                 "(every status request counts; may be given several times, each counted "
                 "from the one before), e.g. 3:near-end 2:out")
      ->type_name("N:STATE");
}

void DeclareServe(CLI::App& serve, Options& options) {
  ServeOptions& serveOptions = options.serve;
  // serve has a --port of its own beside the tool's. One written after the word serve lands in
  // serveOptions.ports, one before it in the global options; RunServe is given both structs, and
  // the help names the global one as the default.
  serve.add_option("--port", serveOptions.ports,
                   "a printer's port (may be given several times; default: the --port before "
                   "serve)");
  serve
      .add_option("--listen", serveOptions.listen,
                  "HOST:PORT to listen on; every API call needs the access token")
      ->capture_default_str();
  // The pointer is kept because --no-token below has to name this option in excludes(). The
  // variable's name in the help comes from kServeTokenVariable, so renaming the constant's value
  // changes the text too.
  CLI::Option* tokenFile = serve.add_option(
      "--token-file", serveOptions.tokenFile,
      std::string("file whose first line is the access token, readable by its owner only "
                  "(else ") +
          kServeTokenVariable + ", else a new one is made and shown)");
  // excludes() makes the parser refuse this flag together with --token-file: one asks for no
  // token, the other says where the token is.
  serve
      .add_flag("--no-token", serveOptions.noToken,
                "on loopback only: no access token, so every user of this machine can use the "
                "page and its printers")
      ->excludes(tokenFile);
  serve.add_flag("--open", serveOptions.open,
                 "open the page, with its access token, in the desktop's browser (xdg-open), "
                 "through a file only you can read");
  // The largest value accepted is 64 << 20 = 67108864 bytes (64 MiB), and 0 is refused. Both
  // bounds are written as size_t because CLI::Range takes two values of one type.
  serve
      .add_option("--max-upload", serveOptions.maxUpload,
                  "largest block upload (request body) in bytes, chunked ones too; compressed "
                  "bodies are refused")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{64} << 20));
  // 0 is a real setting here, to close at once, so the range includes it; the other end, 3600, is
  // one hour.
  serve
      .add_option("--idle-close", serveOptions.idleCloseS,
                  "seconds a printer's connection stays open after an operation, so that other "
                  "software (the shop's till) can print in between; 0: close at once. A "
                  "network printer busy with another client is tried 3 more times unless its "
                  "address gives retry=N")
      ->capture_default_str()
      ->check(CLI::Range(0u, 3600u));
  // 0 turns the looks off, and the longest interval, 86400, is one day. By the help a look closes
  // the connection it opened, so the --idle-close time does not apply to such a connection.
  serve
      .add_option("--status-interval", serveOptions.statusIntervalS,
                  "seconds between looks at each idle printer's paper state (GS r 1, for the "
                  "page and /metrics); a look closes the connection it opened; 0: no looks")
      ->capture_default_str()
      ->check(CLI::Range(0u, 86400u));
  // The commands that a fault may name come from serve::SimFaultCommands(), so the help follows
  // that list. The text is stored as typed; it is not split at the colon here.
  serve.add_option("--sim-fault", serveOptions.simFaults,
                   "make the simulated printer misbehave, to try the page out: silent:COMMAND or "
                   "refuse:COMMAND, COMMAND one of " +
                       serve::SimFaultCommands());
}

// Declares the options common to the fleet operations. They belong to fleet itself and fallthrough
// is off, so they go before the operation: "palvex fleet --inventory FILE status". An operation's
// own options, such as --timeout, go after it. Both sorts end up in the one FleetOptions, which
// RunFleet receives with the kind of operation.
void DeclareFleet(CLI::App& fleet, Options& options) {
  FleetOptions& fleetOptions = options.fleet;
  fleet.footer(kFleetFooter);
  // The pointer is kept for the excludes() of --retry. The option is not marked required: as the
  // two cannot be given together, a required inventory would shut out --retry.
  CLI::Option* inventory = fleet.add_option("--inventory", fleetOptions.inventory,
                                            "the printers to work on (format below)");
  fleet
      .add_option("--retry", fleetOptions.retry,
                  "run again on the printers that did not succeed in this report")
      ->excludes(inventory);
  // The help names a number worked out by DefaultFleetJobs() on the machine it runs on, so it can
  // differ from one machine to the next. The field's own initial value is not shown, as
  // capture_default_str is not used.
  fleet
      .add_option("--jobs", fleetOptions.jobs,
                  "printers at work at a time (default: 8 per processor, 8 to 256; here " +
                      std::to_string(DefaultFleetJobs()) + ")")
      ->check(CLI::Range(size_t{1}, kMostFleetJobs));
  fleet.add_option("--report", fleetOptions.report,
                   "file for the report lines (default: standard output)");
  fleet.add_flag("--no-progress", fleetOptions.noProgress, "no progress line on a terminal");
  // The range runs from 1 to 1 << 20 = 1048576. As 0 is refused, a run without a canary is asked
  // for by leaving the option out.
  fleet
      .add_option("--canary", fleetOptions.canary,
                  "run the first N printers alone first; when one fails, start no other")
      ->check(CLI::Range(size_t{1}, size_t{1} << 20));
  // Both ends of the range are included. 0 is the strictest limit, stopping at the first failure,
  // and not a way to turn the limit off.
  fleet
      .add_option("--max-fail", fleetOptions.maxFail,
                  "start no printer once this percentage of the printers has failed (0: at "
                  "the first failure); the rest are reported as not-run")
      ->type_name("PERCENT")
      ->check(CLI::Range(0.0, 100.0));
}

// fleet apply and diff: the protected keys and the identity key (the identity expected
// comes from each inventory line).
void DeclareFleetGuards(CLI::App& command, SettingsGuards& guards) {
  command.add_option("--protect", guards.protect,
                     "a protected key pattern (may be given several times; replaces the "
                     "defaults Printer/* and Interface/*)");
  command.add_option("--protect-file", guards.protectFile,
                     "file of protected key patterns, one a line (# comments)");
  command
      .add_option("--identity-key", guards.identityKey,
                  "key path of the printers' identity, checked against serial= of the "
                  "inventory")
      ->capture_default_str();
}

// Takes only the identity key from the guards: a backup changes no settings on the printer, so
// there are no keys to protect.
void DeclareFleetBackup(CLI::App& backup, Options& options) {
  FleetOptions& fleet = options.fleet;
  backup.add_option("DIR", fleet.folder, "folder for the backups, made when missing")->required();
  backup
      .add_option("--identity-key", fleet.guards.identityKey,
                  "key path of the printers' identity, checked against serial= of the inventory")
      ->capture_default_str();
  // Replaces the inherited fleet footer. An example of the naming rule: "counter 1" becomes
  // counter_1.json, and a second printer named "counter_1" would get the same file, so the pair is
  // refused.
  backup.footer(
      R"(Each printer's backup (as palvex backup writes it) goes to DIR/NAME.json, NAME its
inventory name with every character but letters, digits, ".", "-" and "_" made "_"; two
names that give one file name are refused before any printer is run. A backup is written
whole or not at all: a printer that fails leaves its earlier file as it was. The report
line adds "file" and "identity".)");
}

// The common part of the apply and diff footers; each appends its own report fields, and diff its
// exit codes. Setting a footer drops the inherited one, so the help of these two does not show the
// inventory format; "fleet --help" does.
constexpr const char* kFleetSettingsFooter =
    R"(PROFILE: a JSON object of the wanted settings, as for palvex apply. Protected keys
(by default Printer/* and Interface/*) are left alone. A printer whose inventory line has
serial=VALUE is touched only when its --identity-key value is VALUE; otherwise its status
is "mismatch".)";

// The guards are filled in two steps. DeclareFleetGuards adds what apply and diff have in common;
// --include-protected is added by each of them, because its meaning differs: apply then changes
// protected keys, while diff counts them as drift.
void DeclareFleetApply(CLI::App& apply, Options& options) {
  FleetOptions& fleet = options.fleet;
  apply.add_option("PROFILE", fleet.profile, "the wanted settings (\"-\": standard input)")
      ->required();
  apply.add_flag("--check", fleet.check, "write nothing; report what would change");
  DeclareFleetGuards(apply, fleet.guards);
  apply.add_flag("--include-protected", fleet.guards.includeProtected, "change protected keys too");
  // The raw string opens with a line break, which sets it off from the common part. The
  // std::string is needed because two character pointers cannot be added.
  apply.footer(std::string(kFleetSettingsFooter) + R"(
Each report line adds "changed" (a key written and read back changed; with --check: a key
would change) and "keys": each wanted key's outcome (unchanged, changed, failed,
would-change, protected) with its values.)");
}

// Stores into the same profile and guards fields as apply, which works because one command line
// can name only one of them. It has no --check, as a comparison has nothing to write.
void DeclareFleetDiff(CLI::App& diff, Options& options) {
  FleetOptions& fleet = options.fleet;
  diff.add_option("PROFILE", fleet.profile, "the wanted settings (\"-\": standard input)")
      ->required();
  DeclareFleetGuards(diff, fleet.guards);
  diff.add_flag("--include-protected", fleet.guards.includeProtected,
                "count protected keys that differ as drift");
  // Exit code 1 means drift here, where the fleet footer uses 1 for a failed printer; a script
  // must not read the two alike.
  diff.footer(std::string(kFleetSettingsFooter) + R"(
Each report line adds "drifted" and "keys": the keys that differ (would-change; protected:
differs, but apply leaves it alone). The summary counts the printers as wanted, drifted,
unreachable and mismatched, and names the first drifted with their keys.
Exit codes: 0 every printer as wanted, 1 some drifted, 2 some could not be compared (or a
usage error), 130/143 stopped.)");
}

// One list of keys for the whole run: the same paths are read from each printer. required()
// refuses an empty list before a printer is contacted.
void DeclareFleetGet(CLI::App& get, Options& options) {
  get.add_option("KEY", options.fleet.keys, "key path, members separated by \"/\"")->required();
}

// Takes the same form as the single-printer set, and is stored unsplit in the same way, but into
// the fleet's own field.
void DeclareFleetSet(CLI::App& set, Options& options) {
  set.add_option("KEY=VALUE", options.fleet.assignments, "a string value for a key path")
      ->required();
}

// The names and the file are given once for the whole run, while the timeout counts for each
// printer's answer separately. A long inventory therefore does not call for a larger value; a
// larger block may.
void DeclareFleetBlockPut(CLI::App& put, Options& options) {
  FleetOptions& fleet = options.fleet;
  DeclareNames(put, fleet.name);
  put.add_option("FILE", fleet.blockFile, "the block's bytes (\"-\": standard input)")->required();
  put.add_option("--timeout", fleet.putTimeoutMs,
                 "ms to wait for each printer's answer (0: 10 s per whole MiB, at least 10 s)")
      ->capture_default_str();
}

void DeclareFleetBlockDelete(CLI::App& remove, Options& options) {
  DeclareNames(remove, options.fleet.name);
}

// status, watch, discover, fleet status: readiness and finding printers.
constexpr const char* kStatusFooter =
    R"(The status byte's bits 0-1 report the roll's near-end sensor and bits 2-3 its end
sensor (a pair with both bits set: paper near end, paper out); the other bits are not read.
Unknown: no answer within --timeout, an answer that is not a status byte, or a port that
did not open. Never "ready" without an answer.

Exit codes: 0 ready; 6 paper near end; 7 paper out; unknown: 1 no status answer (or not
one), 2 an address of no known form, 3 the port could not be opened, 4 the trace file.)";

// Shared by status and watch, which pass different objects (options.status and
// options.watch.status), so a default or flag of one does not affect the other.
void DeclareStatusOptions(CLI::App& command, StatusOptions& status) {
  command.add_flag("--json", status.json, "one JSON object a line instead of words");
  // Accepts 1 ms to one minute, both included. 0 is refused, so it cannot be used to ask for an
  // endless wait.
  command.add_option("--timeout", status.timeoutMs, "ms to wait for the status answer")
      ->capture_default_str()
      ->check(CLI::Range(1u, 60000u));
}

// Setting a footer drops the tool's, and with it the general list of exit codes, so kStatusFooter
// has to carry the codes of this command itself.
void DeclareStatus(CLI::App& status, Options& options) {
  status.footer(kStatusFooter);
  DeclareStatusOptions(status, options.status);
}

// Where status tells the state by its exit code, watch tells it by printed lines and ends with 0
// when a signal stops it. That is why it shares the options of status but not its footer.
void DeclareWatch(CLI::App& watch, Options& options) {
  watch.footer(
      "Each look opens the port, reads the status and closes the port again. A line is printed "
      "at the start and at every change of state (ready, paper-near-end, paper-out, unknown) "
      "or of reachability, not at every look. Ends on Ctrl-C (SIGINT) or SIGTERM, exit 0.");
  DeclareStatusOptions(watch, options.watch.status);
  // Counted in seconds and open to fractions, unlike --timeout beside it, which counts in
  // milliseconds.
  watch.add_option("--interval", options.watch.intervalS, "seconds between looks (0.1 or more)")
      ->capture_default_str();
}

// The limit of 1024 counts hosts times ports: a range whose last part is 10-40 names 31 hosts, and
// on the ports 9100-9102 makes 93 addresses. The output is promised to be a valid inventory, which
// is why open ports that are no printer appear as comment lines. A change to the inventory form
// therefore concerns this text and kFleetFooter alike.
constexpr const char* kDiscoverFooter =
    R"(Only what --scan names is looked at: CIDR blocks (192.0.2.0/24: its hosts), ranges
(192.0.2.10-40 or 192.0.2.10-192.0.2.40), hosts (names, IPv4 or IPv6 addresses), in lists
separated by commas, on each --tcp-port (9100, 9100-9102 or 9100,9200). More than 1024
addresses (hosts times ports) need --max-hosts. Each open port is asked the status request
(GS r 1); a port that gives no status byte is listed as open, not a printer.

Output (stdout or --output FILE): an inventory that `palvex fleet --inventory` reads as it
is, a printer a line with its address, a name (the identity where known, else host and
port) and a comment with identity=, model= and its status; ports that are open but no
printer as comment lines. --json: one JSON object a line instead.
--against INVENTORY: prints what changed instead: new (an address and identity the
inventory lacks), missing (an address scanned that no longer answers, its identity not
found elsewhere), moved (the inventory's identity at another address); --output then takes
the new inventory.

Exit codes: 0 done (whatever was found); 2 usage error or a bad inventory; 4 a file could
not be read or written; 130, 143 stopped by Ctrl-C or SIGTERM (what was found is written).)";

// The table hands RunDiscover these options alone, so the tool's --port and --trace do not reach
// it. --scan is not marked required: the parser also lets a discover without it through to
// RunDiscover.
void DeclareDiscover(CLI::App& discover, Options& options) {
  DiscoverOptions& d = options.discover;
  discover.footer(kDiscoverFooter);
  discover.add_option("--scan", d.scan, "addresses to look at (see below; may be repeated)")
      ->type_name("RANGE");
  discover.add_option("--tcp-port", d.tcpPort, "TCP ports to look at")->capture_default_str();
  // The parser bounds only the number itself, from 1 to 1 << 24 = 16777216. Whether a scan stays
  // within it can be told only after the ranges and ports have been multiplied out, which is not
  // done here.
  discover.add_option("--max-hosts", d.maxHosts, "the most addresses the scan may name")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{1} << 24));
  discover.add_option("--jobs", d.jobs, "addresses looked at at a time")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{1024}));
  // This wait and the --timeout below follow each other: first the connection, then the status
  // answer. A port that accepts late and then stays silent can take up to about the sum of the
  // two.
  discover.add_option("--connect-timeout", d.connectMs, "ms to wait for each connection")
      ->capture_default_str()
      ->check(CLI::Range(1u, 60000u));
  discover.add_option("--timeout", d.timeoutMs, "ms to wait for each status answer")
      ->capture_default_str()
      ->check(CLI::Range(1u, 60000u));
  // Adds a load of the device information to the status request, so each printer takes longer; in
  // return the inventory can name it by its identity instead of host and port.
  discover.add_flag("--identify", d.identify,
                    "also load each printer's device information: model and identity");
  discover.add_flag("--local", d.local,
                    "also look at the serial ports and printer device files `palvex ports` lists");
  discover.add_flag("--json", d.json, "one JSON object a line instead of an inventory");
  // Also changes what --output receives: the differences are printed, and the file takes the new
  // inventory.
  discover.add_option("--against", d.against,
                      "an inventory to compare with: print the new, missing and moved printers");
  discover.add_option("-o,--output", d.output, "file for the result (default: standard output)");
  discover.add_flag("--no-progress", d.noProgress, "no progress line on a terminal");
}

// Has no --json, unlike the single status command, because the fleet report is written as JSON
// lines anyway. The field is separate from the put timeout, since the two follow different rules:
// 0 is refused here and has a meaning there.
void DeclareFleetStatus(CLI::App& status, Options& options) {
  status
      .add_option("--timeout", options.fleet.statusTimeoutMs,
                  "ms to wait for each printer's status answer")
      ->capture_default_str()
      ->check(CLI::Range(1u, 60000u));
}

// Settings as data: backup, diff, apply, restore.

constexpr const char* kDiffFooter =
    R"(A and B: each a saved file (the output of info, a backup, a profile) or a port
address (sim, tcp://..., serial:..., file:...; a file named like one: ./NAME).
Output: one line per key path that differs, `changed KEY: A -> B`, `added KEY: B` (only in
B), `removed KEY: A` (only in A); values as JSON. Two backups: also their blocks, by SHA-256.
Exit codes: 0 the same, 1 they differ, 2 failed (the reason on stderr), 130/143 stopped.)";

// Shown by apply and restore, since both call DeclareGuards. It takes the place of the tool's
// footer there, which is why it sends the reader to "palvex --help" for the other exit codes.
constexpr const char* kGuardsFooter =
    R"(Protected keys (by default Printer/* and Interface/*: the unit's identity and its place
on the network) are left alone; a pattern (a shell glob, * also matching "/") covers a key
path and what lies under it. --include-protected changes them too: a printer given a new
network address is then reached at that address.
Identity: with --expect-identity VALUE, a printer whose --identity-key value differs is not
touched (exit 8, "identity mismatch").
--json: one JSON object with "changed", "ok", per-key "outcome" (unchanged, changed,
failed, would-change, protected), "error" on failure (see docs/settings.md).
Exit codes as for palvex (see palvex --help); also 2 for settings refused before anything
was written, 8 for an identity mismatch.)";

// The single-printer counterpart of DeclareFleetGuards, with two options more:
// --include-protected, which the fleet commands declare themselves, and --expect-identity, whose
// part serial= in the inventory plays for a fleet. An option meant for both has to be added in
// both functions.
void DeclareGuards(CLI::App& command, SettingsGuards& guards) {
  command.add_option("--protect", guards.protect,
                     "a protected key pattern (may be given several times; replaces the "
                     "defaults Printer/* and Interface/*)");
  command.add_option("--protect-file", guards.protectFile,
                     "file of protected key patterns, one a line (# comments)");
  command.add_flag("--include-protected", guards.includeProtected, "change protected keys too");
  command.add_option("--identity-key", guards.identityKey, "key path of the printer's identity")
      ->capture_default_str();
  command.add_option("--expect-identity", guards.expectIdentity,
                     "touch the printer only when its identity is this");
  // footer() replaces what was set before, so a command that calls this function and wants a text
  // of its own has to set it afterwards.
  command.footer(kGuardsFooter);
}

// Takes the identity options alone instead of calling DeclareGuards, as a backup changes no keys.
// They are stored in BackupOptions and not in a SettingsGuards, so an option added to the guards
// does not appear here by itself.
void DeclareBackup(CLI::App& backup, Options& options) {
  BackupOptions& backupOptions = options.backup;
  backup.add_option("-o,--output", backupOptions.output,
                    "file for the backup (default: standard output)");
  backup
      .add_option("--identity-key", backupOptions.identityKey, "key path of the printer's identity")
      ->capture_default_str();
  backup.add_option("--expect-identity", backupOptions.expectIdentity,
                    "back up only when the printer's identity is this");
}

// Both sides are positionals, and each may be a file or a port address, so two printers can be
// compared; the tool's single --port could name only one of them.
void DeclareDiff(CLI::App& diff, Options& options) {
  DiffOptions& diffOptions = options.diff;
  diff.add_option("A", diffOptions.a, "a saved file or a port address")->required();
  diff.add_option("B", diffOptions.b, "a saved file or a port address")->required();
  diff.add_flag("--json", diffOptions.json, "one JSON object: {\"same\":..,\"differences\":[..]}");
  diff.add_option("--ignore", diffOptions.ignore,
                  "leave out key paths matching this glob (may be given several times)");
  // Refers to the default patterns, which cannot be changed for diff, as it has no --protect;
  // other keys are left out with --ignore.
  diff.add_flag("--ignore-protected", diffOptions.ignoreProtected,
                "leave out the keys protected by default (Printer/*, Interface/*)");
  diff.footer(kDiffFooter);
}

// The report flags --check, --diff and --json exclude nothing, so they can be combined: with all
// three nothing is written and RunApply is asked for a JSON report with old and new values.
void DeclareApply(CLI::App& apply, Options& options) {
  ApplyOptions& applyOptions = options.apply;
  apply
      .add_option("PROFILE", applyOptions.profile,
                  "JSON object of the wanted settings: a partial device document or a map of "
                  "key path to value (\"-\": standard input)")
      ->required();
  apply.add_flag("--check", applyOptions.check, "write nothing; report what would change");
  apply.add_flag("--diff", applyOptions.diff, "show the old and new values");
  apply.add_flag("--json", applyOptions.json, "print the report as one JSON object");
  DeclareGuards(apply, applyOptions.guards);
}

// Takes the guards and report flags of apply and adds two options about blocks. Deleting has to be
// asked for: by the help, the printer's blocks that the backup lacks are removed with --prune, so
// a plain restore leaves them.
void DeclareRestore(CLI::App& restore, Options& options) {
  RestoreOptions& restoreOptions = options.restore;
  restore.add_option("BACKUP", restoreOptions.backup, "a file written by palvex backup")
      ->required();
  restore.add_flag("--settings-only", restoreOptions.settingsOnly, "leave the blocks alone");
  restore.add_flag("--prune", restoreOptions.prune,
                   "delete the printer's blocks that the backup does not hold");
  restore.add_flag("--check", restoreOptions.check,
                   "write, store and delete nothing; report what would change");
  restore.add_flag("--diff", restoreOptions.diff, "show the old and new values");
  restore.add_flag("--json", restoreOptions.json, "print the report as one JSON object");
  DeclareGuards(restore, restoreOptions.guards);
}

// One subcommand: the group it belongs to, what --help says of it, its options and its
// run function. A group has no run function and wants one of its subcommands.
struct Command {
  // Must equal, word for word, what Words() gives for the group's own entry: it is the key for
  // groups.at() in ParseCommandLine.
  const char* group;  // "" the tool itself, else the group's words ("block", "fleet block")
  const char* name;
  const char* description;
  // Called for each entry whenever a command line is parsed, not just for the command typed. It
  // should therefore do no more than declare: work such as reading a file would be done for
  // commands nobody asked for.
  void (*declare)(CLI::App& command, Options& options);  // null: no options of its own
  // A plain function pointer, so the lambdas in the table can capture nothing and take what they
  // need from options. Each passes on the part its run function wants; RunCommand, RunPorts,
  // RunSim and RunDiscover get no global options. An entry with null here must have members,
  // because ParseCommandLine makes it demand one.
  void (*run)(const Options& options);                   // null: a group
};

// Every subcommand, a group before its members, in the order --help lists them.
const Command kCommands[] = {
    {"", "info", "Load the device information and print it as JSON", DeclareInfo,
     [](const Options& o) { RunInfo(o.global, o.info); }},
    {"", "get", "Load the device information and print each value asked for on its own line",
     DeclareGet, [](const Options& o) { RunGet(o.global, o.get); }},
    {"", "set",
     "Load the device information, put the changes into the change document and write it "
     "to the printer; succeeds only when the printer accepts",
     DeclareSet, [](const Options& o) { RunSet(o.global, o.set); }},

    // Settings as data.
    {"", "backup",
     "Save the device information, the block list and every block (base64, SHA-256) in one "
     "JSON file",
     DeclareBackup, [](const Options& o) { RunBackup(o.global, o.backup); }},
    {"", "diff",
     "Compare two sets of settings (saved files or printers) key by key; exit 0 same, 1 "
     "differ, 2 failed",
     DeclareDiff, [](const Options& o) { RunDiff(o.global, o.diff); }},
    {"", "apply",
     "Write the settings of a profile that differ from the printer's, then verify them; "
     "protected keys are left alone",
     DeclareApply, [](const Options& o) { RunApply(o.global, o.apply); }},
    {"", "restore",
     "Apply a backup's settings and store its blocks that are missing or differ; protected "
     "keys are left alone",
     DeclareRestore, [](const Options& o) { RunRestore(o.global, o.restore); }},

    {"", "block", "Named data blocks on the printer", nullptr, nullptr},
    {"block", "list", "Print the printer's list of blocks as JSON", DeclareBlockList,
     [](const Options& o) { RunBlockList(o.global, o.blockList); }},
    {"block", "get", "Read a block and write its bytes", DeclareBlockGet,
     [](const Options& o) { RunBlockGet(o.global, o.blockGet); }},
    {"block", "put", "Store the bytes of a file as a block", DeclareBlockPut,
     [](const Options& o) { RunBlockPut(o.global, o.blockPut); }},
    {"block", "delete", "Delete a block", DeclareBlockDelete,
     [](const Options& o) { RunBlockDelete(o.global, o.blockDelete); }},

    {"", "mode", "Switch the printer into or out of its setting mode", nullptr, nullptr},
    {"mode", "in", "Enter the setting mode (retries for up to 15 s)", nullptr,
     [](const Options& o) { RunMode(o.global, ModeSwitch::In); }},
    {"mode", "out", "Leave the setting mode (waits up to 15 s)", nullptr,
     [](const Options& o) { RunMode(o.global, ModeSwitch::Out); }},

    {"", "command", "Print the bytes of a command without sending it (hexadecimal text)",
     DeclareCommand, nullptr},
    {"command", "mode-in", "the command that enters the setting mode", nullptr,
     [](const Options& o) { RunCommand(BuiltCommand::ModeIn, o.command); }},
    {"command", "mode-out", "the command that leaves the setting mode", nullptr,
     [](const Options& o) { RunCommand(BuiltCommand::ModeOut, o.command); }},
    {"command", "devinfo", "the device-information write around the bytes of FILE (a JSON text)",
     DeclareCommandDeviceInfo,
     [](const Options& o) { RunCommand(BuiltCommand::DeviceInfo, o.command); }},
    {"command", "block",
     "the command that stores FILE as block NAME1/NAME2 (the bytes `block put` sends)",
     DeclareCommandBlock, [](const Options& o) { RunCommand(BuiltCommand::Block, o.command); }},

    {"", "ports",
     "List the serial ports and printer device files present, with their USB identifiers", nullptr,
     [](const Options&) { RunPorts(); }},
    {"", "sim", "Serve the simulated printer over TCP, one client at a time, until ended",
     DeclareSim, [](const Options& o) { RunSim(o.sim); }},
    {"", "serve", "Serve a web page (and its JSON API) for reading and changing printers' settings",
     DeclareServe, [](const Options& o) { RunServe(o.global, o.serve); }},

    {"", "status",
     "Read the printer's status: ready, paper near end, paper out, or unknown (see the exit "
     "codes)",
     DeclareStatus, [](const Options& o) { RunStatus(o.global, o.status); }},
    {"", "watch", "Look at the printer's status again and again; print a line at each change",
     DeclareWatch, [](const Options& o) { RunWatch(o.global, o.watch); }},

    {"", "discover",
     "Find the printers on the addresses named (and the local ports): an inventory for fleet",
     DeclareDiscover, [](const Options& o) { RunDiscover(o.discover); }},

    {"", "fleet",
     "Run one operation on every printer of an inventory, many at a time, with a report",
     DeclareFleet, nullptr},
    {"fleet", "info", "Load each printer's device information (the report's values)", nullptr,
     [](const Options& o) { RunFleet(o.global, o.fleet, FleetKind::Info); }},
    {"fleet", "get", "Load and read these values from each printer", DeclareFleetGet,
     [](const Options& o) { RunFleet(o.global, o.fleet, FleetKind::Get); }},
    {"fleet", "set",
     "Load, then write these changes to each printer; a printer succeeds when it accepts them",
     DeclareFleetSet, [](const Options& o) { RunFleet(o.global, o.fleet, FleetKind::Set); }},
    {"fleet", "block", "Named data blocks on each printer", nullptr, nullptr},
    {"fleet block", "put", "Store the bytes of a file as a block on each printer",
     DeclareFleetBlockPut,
     [](const Options& o) { RunFleet(o.global, o.fleet, FleetKind::BlockPut); }},
    {"fleet block", "delete", "Delete a block on each printer", DeclareFleetBlockDelete,
     [](const Options& o) { RunFleet(o.global, o.fleet, FleetKind::BlockDelete); }},
    {"fleet", "status",
     "Read each printer's status (the report's values: state ready, paper-near-end or "
     "paper-out, and the status byte); a printer whose status is unknown fails",
     DeclareFleetStatus, [](const Options& o) { RunFleet(o.global, o.fleet, FleetKind::Status); }},
    {"fleet", "backup", "Back up each printer into a file of its own in DIR, named by its name",
     DeclareFleetBackup, [](const Options& o) { RunFleet(o.global, o.fleet, FleetKind::Backup); }},
    {"fleet", "apply",
     "Apply a profile to each printer: write what differs, verify it; report each key",
     DeclareFleetApply, [](const Options& o) { RunFleet(o.global, o.fleet, FleetKind::Apply); }},
    {"fleet", "diff",
     "Compare each printer with a profile: the keys that drifted; a summary of as wanted, "
     "drifted, unreachable and mismatched",
     DeclareFleetDiff, [](const Options& o) { RunFleet(o.global, o.fleet, FleetKind::Diff); }},
};

// Group "" with name "block" gives "block"; group "fleet" with name "block" gives "fleet block",
// the text that put and delete carry as their group. Without the test for the empty group the
// first would begin with a space, and the lookup of its members would fail.
std::string Words(const Command& command) {
  return *command.group == '\0' ? command.name : std::string(command.group) + " " + command.name;
}

}  // namespace

// Builds the parser from kCommands, parses, and returns the chosen run function with the filled
// options; it does not call that function. An empty result tells the caller to end with *exitCode,
// which is 0 after --help or --version, so it need not mean an error. On success *exitCode is left
// as it was. The pointer must not be null.
std::optional<Invocation> ParseCommandLine(int argc, char** argv, int* exitCode) {
  Invocation invocation;
  // The declare functions bind CLI11 options to fields of this object by reference, so it must
  // stay in place until parse() has returned. It is moved into the result only after that, when
  // the parser is no longer used.
  Options& options = invocation.options;
  CLI::App app{"Read and change the device information of a receipt printer.", "palvex"};
  DeclareTool(app, options.global);

  // The empty key stands for the tool itself, so top-level commands go through the loop like the
  // others. The pointers are borrowed: app owns its subcommands, and they end with it when this
  // function returns.
  std::map<std::string, CLI::App*> groups{{"", &app}};
  std::vector<std::pair<const Command*, CLI::App*>> runnable;
  for (const Command& command : kCommands) {
    // at() throws for a group that has not been added yet, and this happens outside the try block
    // below. A table entry placed before its group, or with a misspelt one, thus shows on the
    // first start, whatever was typed.
    CLI::App* added = groups.at(command.group)->add_subcommand(command.name, command.description);
    // Has to happen before the group's members are added in later rounds, because they copy its
    // footer and fallthrough setting when they are created. Declaring in a second loop would break
    // "command mode-in --raw" and the help of the fleet subcommands.
    if (command.declare != nullptr) command.declare(*added, options);
    if (command.run != nullptr) {
      runnable.emplace_back(&command, added);
    } else {
      // Asks for exactly one member, so "palvex block" alone is a usage error and never gets as
      // far as the search for a run function below.
      added->require_subcommand(1);
      groups[Words(command)] = added;
    }
  }

  try {
    // Conversions, ranges, required options and exclusions are checked in this call, and the
    // values are written into options. No run function has been called yet, so a usage error is
    // found before a port is opened.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 also throws for --help and --version, with exit code 0, which is passed on. Its
    // various error codes are all turned into ExitCode::Usage, so callers see one code for a bad
    // command line.
    const int code = app.exit(error);  // prints help, the version or the complaint
    *exitCode = code == 0 ? 0 : static_cast<int>(ExitCode::Usage);
    return std::nullopt;
  }
  // Every group wants one subcommand, so exactly one runnable one was given.
  for (const auto& [command, parsed] : runnable) {
    // For "fleet block put" CLI11 marks fleet, block and put as parsed. The two groups are not in
    // runnable, so only put matches here.
    if (parsed->parsed()) {
      invocation.run = command->run;
      return invocation;
    }
  }
  *exitCode = static_cast<int>(ExitCode::Usage);
  // Not expected to be reached: parse() refuses a line on which the tool or a group lacks its
  // subcommand. It gives the function a defined result should a table entry ever break that rule.
  return std::nullopt;
}

}  // namespace palvex::cli
