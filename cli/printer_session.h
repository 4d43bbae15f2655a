// One printer reached through the port that --port names, and the engine on it.
#ifndef PALVEX_CLI_PRINTER_SESSION_H
#define PALVEX_CLI_PRINTER_SESSION_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "palvex/palvex.h"

namespace palvex::cli {

/// The options given before the subcommand.
struct GlobalOptions {
  std::string port = "sim";
  std::string trace;  ///< file for the port trace; empty: no trace
  bool noModeSwitch = false;  ///< set and block commands without entering the setting mode
};

/// Opens the port (throws Failure with ExitCode::PortOpen when it cannot) and creates an
/// engine on it; the destructor ends the engine, then closes the port.
class PrinterSession {
 public:
  explicit PrinterSession(const GlobalOptions& options);
  ~PrinterSession();
  PrinterSession(const PrinterSession&) = delete;
  PrinterSession& operator=(const PrinterSession&) = delete;

  IPalvex* Engine() const { return engine; }

  /// Runs `call` on the engine (showing the wait on a terminal) and returns its result.
  int32_t Try(const std::string& operation, const std::function<int32_t(IPalvex*)>& call);

  /// As Try, but a failure throws: "error <code>: <words>" and "while <doing> on <port>".
  void Run(const std::string& operation, const std::string& doing,
           const std::function<int32_t(IPalvex*)>& call);

  /// Runs `body` inside the printer's setting mode: enters it first (a refusal throws and
  /// `body` does not run) and leaves it afterwards, also when `body` throws. A failure to
  /// leave it after `body` succeeded throws too. With GlobalOptions::noModeSwitch only
  /// `body` runs.
  void InSettingMode(const std::function<void()>& body);

  /// "while <doing> on <port>" for a failure found after a call.
  std::string Doing(const std::string& doing) const;

 private:
  struct Port;
  std::string portName;
  bool modeSwitch;
  std::unique_ptr<Port> port;
  IPalvex* engine = nullptr;
};

}  // namespace palvex::cli

#endif  // PALVEX_CLI_PRINTER_SESSION_H
