// What the command line gives each subcommand: plain structs that the parser fills
// (cli/command_line.cpp) and the run functions take (cli/commands.h). The parser is not
// known here, so that the run functions and their tests build without it.
#ifndef PALVEX_CLI_OPTIONS_H
#define PALVEX_CLI_OPTIONS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/sim/sim_setup.h"
#include "tasks/block_tasks.h"
#include "tasks/identity.h"

namespace palvex::cli {

/// The options given before the subcommand.
struct GlobalOptions {
  std::string port = "sim";   ///< the printer's port address
  std::string trace;          ///< file for the port trace; empty: no trace
  bool noModeSwitch = false;  ///< set and the block commands without the setting mode
};

struct InfoOptions {
  bool extended = false;  ///< the length-prefixed answer form
  bool compact = false;   ///< the JSON on one line
};

struct GetOptions {
  std::vector<std::string> keys;  ///< key paths, none empty
};

struct SetOptions {
  std::vector<std::string> assignments;  ///< KEY=VALUE texts
};

struct BlockListOptions {
  bool compact = false;
};

struct BlockGetOptions {
  tasks::BlockName name;
  std::string output = "-";  ///< file for the bytes; "-": standard output
  bool raw = false;          ///< the plain-byte answer form
};

struct BlockPutOptions {
  tasks::BlockName name;
  std::string file;        ///< the block's bytes; "-": standard input
  uint32_t timeoutMs = 0;  ///< the wait for the answer; 0: from the size
};

struct BlockDeleteOptions {
  tasks::BlockName name;
};

/// mode in, mode out.
enum class ModeSwitch { In, Out };

/// command mode-in, mode-out, devinfo, block: whose bytes are built.
enum class BuiltCommand { ModeIn, ModeOut, DeviceInfo, Block };

struct CommandOptions {
  bool raw = false;       ///< the bytes themselves instead of hexadecimal text
  std::string file;       ///< devinfo, block: the bytes to wrap; "-": standard input
  tasks::BlockName name;  ///< block
};

/// The most printers `palvex sim` serves at once.
constexpr size_t kMostSimPrinters = 4096;

struct SimOptions {
  std::string listen;   ///< HOST:PORT or HOST:FIRST-LAST
  size_t printers = 1;  ///< printers on PORT, PORT+1, ...
  std::string faulty;   ///< positions of the printers that misbehave; empty: all of them
  SimSetup setup;
};

/// The environment variable that may hold the page's access token.
constexpr const char* kServeTokenVariable = "PALVEX_SERVE_TOKEN";

struct ServeOptions {
  std::vector<std::string> ports;  ///< empty: the global --port
  std::string listen = "127.0.0.1:8080";
  std::string tokenFile;
  bool noToken = false;  ///< loopback only: no access token, every local user gets in
  bool open = false;     ///< open the page in the desktop's browser
  size_t maxUpload = 1u << 20;
  unsigned idleCloseS = 5;             ///< a printer's connection kept after an operation
  unsigned statusIntervalS = 30;       ///< between status looks at an idle printer; 0: none
  std::vector<std::string> simFaults;  ///< silent:COMMAND, refuse:COMMAND
};

/// The most printers `palvex fleet` works on at a time.
constexpr size_t kMostFleetJobs = 4096;

/// How apply and restore treat protected keys and the printer's identity.
struct SettingsGuards {
  std::vector<std::string> protect;  ///< --protect patterns; empty: the defaults
  std::string protectFile;           ///< --protect-file: patterns, one a line
  bool includeProtected = false;     ///< change protected keys too
  std::string identityKey = tasks::kDefaultIdentityKey;
  std::string expectIdentity;  ///< empty: not checked
};

struct FleetOptions {
  std::string inventory;
  std::string retry;         ///< a report to run again; excludes `inventory`
  std::string report = "-";  ///< file for the report lines; "-": standard output
  size_t jobs = 0;           ///< 0: DefaultFleetJobs()
  bool noProgress = false;
  std::vector<std::string> keys;         ///< get: key paths
  std::vector<std::string> assignments;  ///< set: KEY=VALUE texts
  tasks::BlockName name;                 ///< block put, block delete
  std::string blockFile;                 ///< block put: the bytes; "-": standard input
  uint32_t putTimeoutMs = 0;             ///< block put: each printer's wait; 0: from the size
  uint32_t statusTimeoutMs = 1000;       ///< status: each printer's wait for the answer
  size_t canary = 0;    ///< the first N printers alone first, stopping when one fails
  double maxFail = -1;  ///< start no printer once this percentage failed; < 0: no limit
  std::string folder;   ///< backup: where the files go
  std::string profile;  ///< apply, diff: the wanted settings; "-": standard input
  bool check = false;   ///< apply: write nothing, report what would change
  /// apply, diff: the protected keys and the identity key (the identity expected comes from
  /// each inventory line's serial=); backup: the identity key
  SettingsGuards guards;
};

// status, watch, discover, fleet status (cli/status/).
/// The most addresses `palvex discover` scans without --max-hosts.
constexpr size_t kDiscoverHostsWithoutAsking = 1024;
struct StatusOptions {
  bool json = false;
  uint32_t timeoutMs = 1000;  ///< the wait for the status answer
};
struct WatchOptions {
  StatusOptions status;
  double intervalS = 5;  ///< between looks
};
struct DiscoverOptions {
  std::vector<std::string> scan;  ///< CIDR blocks, address ranges, hosts (lists too)
  std::string tcpPort = "9100";   ///< a port, a list or a range
  size_t maxHosts = kDiscoverHostsWithoutAsking;
  size_t jobs = 64;           ///< addresses looked at at a time
  uint32_t connectMs = 500;   ///< per address: the connect's time-out
  uint32_t timeoutMs = 1000;  ///< per open port: the wait for the status answer
  bool identify = false;      ///< also load the device information: model, identity
  bool local = false;         ///< also the serial ports and device files `ports` lists
  bool json = false;          ///< JSON lines instead of an inventory
  std::string against;        ///< an inventory to compare with
  std::string output = "-";   ///< file for the result; "-": standard output
  bool noProgress = false;
};

// Settings as data: backup, diff, apply, restore.

struct BackupOptions {
  std::string output = "-";  ///< file for the backup; "-": standard output
  std::string identityKey = tasks::kDefaultIdentityKey;
  std::string expectIdentity;  ///< empty: not checked
};

struct DiffOptions {
  std::string a;  ///< a saved file (info, backup, profile) or a port address
  std::string b;
  bool json = false;
  std::vector<std::string> ignore;  ///< glob patterns on key paths
  bool ignoreProtected = false;     ///< also leave out the keys protected by default
};

struct ApplyOptions {
  std::string profile;  ///< "-": standard input
  bool check = false;   ///< write nothing, report what would change
  bool diff = false;    ///< show old and new values
  bool json = false;
  SettingsGuards guards;
};

struct RestoreOptions {
  std::string backup;
  bool settingsOnly = false;
  bool prune = false;
  bool check = false;
  bool diff = false;
  bool json = false;
  SettingsGuards guards;
};

/// Everything the command line can give; the parser fills the parts of the subcommand
/// chosen and leaves the others as they are.
struct Options {
  GlobalOptions global;
  InfoOptions info;
  GetOptions get;
  SetOptions set;
  BlockListOptions blockList;
  BlockGetOptions blockGet;
  BlockPutOptions blockPut;
  BlockDeleteOptions blockDelete;
  CommandOptions command;
  SimOptions sim;
  ServeOptions serve;
  FleetOptions fleet;
  StatusOptions status;
  WatchOptions watch;
  DiscoverOptions discover;
  // Settings as data.
  BackupOptions backup;
  DiffOptions diff;
  ApplyOptions apply;
  RestoreOptions restore;
};

}  // namespace palvex::cli

#endif  // PALVEX_CLI_OPTIONS_H
