// The port and the engine of one printer that the web server serves. Opened on first
// use (on the printer's worker thread), so that the server starts at once and a printer
// that cannot be reached shows as a failed operation on the page.
#ifndef PALVEX_CLI_SERVE_PRINTER_LINK_H
#define PALVEX_CLI_SERVE_PRINTER_LINK_H

#include <memory>
#include <string>
#include <vector>

#include "cli/serve/outcome.h"
#include "cli/serve/sim_faults.h"
#include "palvex/palvex.h"

namespace palvex::serve {

class PrinterLink {
 public:
  /// `uri` a port address of palvex/ports/port_open.h; `faults` only for "sim".
  PrinterLink(std::string uri, std::vector<SimFault> faults);
  ~PrinterLink();  // ends the engine, then closes the port
  PrinterLink(const PrinterLink&) = delete;
  PrinterLink& operator=(const PrinterLink&) = delete;

  /// Opens the port and creates the engine unless that is done; a failure to open is
  /// the outcome's result (step "open").
  Outcome Open();
  /// Ends the engine and closes the port; the next Open starts afresh.
  void Close();
  /// True for a result that says the port may be gone (a port failure, or no answer in
  /// time: the engine reports a closed connection as a time-out once its wait has run
  /// out): a printer on the network or a line that was switched off and on again is
  /// reached again through a fresh port. The built-in simulated printer is never
  /// reopened, since that would forget its changes and blocks.
  bool ShouldReopenAfter(int32_t result) const;
  /// The engine once Open succeeded, else null.
  IPalvex* Engine() const { return engine_; }
  const std::string& Uri() const { return uri_; }

 private:
  struct Port;
  std::string uri_;
  std::vector<SimFault> faults_;
  std::unique_ptr<Port> port_;
  IPalvex* engine_ = nullptr;
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_PRINTER_LINK_H
