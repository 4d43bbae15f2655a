/*
 * Opens a port from its address, wraps it in a tracing port when asked, and keeps an engine on the
 * result for as long as the session lives. A call made through Try hands back its result code; Run
 * turns a failing code into a Failure that names the action and the port. InSettingMode builds on
 * both: Run where a refusal has to stop the command, Try where an earlier exception must survive.
 */
#include "cli/printer_session.h"

#include <fstream>

#include "cli/support/failure.h"
#include "cli/support/waiting.h"
#include "palvex/port.h"
#include "palvex/ports/port_open.h"
#include "palvex/ports/trace_port.h"

namespace palvex::cli {

// The port object the engine talks through, opened from its address.
struct PrinterSession::Port {
  // Destruction runs in reverse order, so the trace port goes before the stream and the port it is
  // built on.
  ports::PortPtr opened;
  std::ofstream traceFile;
  std::unique_ptr<ports::TracePort> trace;  // around `opened`, when asked for

  IPort* Get() const { return trace ? static_cast<IPort*>(trace.get()) : opened.get(); }
};

PrinterSession::PrinterSession(const GlobalOptions& options)
    : portName(options.port), modeSwitch(!options.noModeSwitch), port(std::make_unique<Port>()) {
  std::string words;
  int32_t result = PALVEX_SUCCESS;
  port->opened = ports::OpenPort(options.port, &words, &result);
  if (!port->opened) {
    // A missing port must not be reported with the success code, so an open that names no cause
    // counts as an I/O error.
    if (result == PALVEX_SUCCESS) result = PALVEX_ERROR_PORT_IO;
    // An address of no known form is a mistake on the command line.
    const ExitCode code =
        result == PALVEX_ERROR_INVALID_ARGUMENT ? ExitCode::Usage : ExitCode::PortOpen;
    throw Failure(code, ResultMessage(result, "opening port " + options.port +
                                                  (words.empty() ? "" : ": " + words)));
  }
  if (!options.trace.empty()) {
    port->traceFile.open(options.trace, std::ios::out | std::ios::trunc);
    if (!port->traceFile) {
      throw Failure(ExitCode::File, "error: cannot write the trace file " + options.trace);
    }
    port->trace = std::make_unique<ports::TracePort>(*port->opened, port->traceFile);
  }
  // Comes last because a throw from a constructor skips the destructor: the failures above leave
  // no engine behind to finalize.
  engine = Initialize(port->Get());
}

PrinterSession::~PrinterSession() { Finalize(&engine); }

int32_t PrinterSession::Try(const std::string& operation,
                            const std::function<int32_t(IPalvex*)>& call) {
  IPalvex* target = engine;
  return RunWaiting(operation, [target, &call] { return call(target); });
}

void PrinterSession::Run(const std::string& operation, const std::string& doing,
                         const std::function<int32_t(IPalvex*)>& call) {
  const int32_t result = Try(operation, call);
  if (result != PALVEX_SUCCESS) {
    throw Failure(ExitCode::PrinterFailure, ResultMessage(result, Doing(doing)));
  }
}

void PrinterSession::InSettingMode(const std::function<void()>& body) {
  if (!modeSwitch) {
    body();
    return;
  }
  // Stays outside the try block: when entering is refused, no ModeOut is sent.
  Run("ModeIn", "entering the setting mode (ModeIn)", [](IPalvex* engine) { return ModeIn(engine); });
  try {
    body();
  } catch (...) {
    // The body's failure is the one to report; the printer is still asked to leave.
    Try("ModeOut", [](IPalvex* engine) { return ModeOut(engine); });
    throw;
  }
  // Run is right here, as no other failure is pending that this one could hide.
  Run("ModeOut", "leaving the setting mode (ModeOut)", [](IPalvex* engine) { return ModeOut(engine); });
}

std::string PrinterSession::Doing(const std::string& doing) const {
  return doing + " on " + portName;
}

}  // namespace palvex::cli
