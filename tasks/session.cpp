#include "tasks/session.h"

#include <utility>

#include "palvex/port.h"
#include "palvex/ports/port_open.h"
#include "palvex/ports/trace_port.h"
#include "tasks/trace_file.h"

namespace palvex::tasks {
namespace {

Outcome TraceFailure(const std::string& path, const std::string& reason) {
  return Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::LocalFile, "",
                         "writing the trace file " + path,
                         "cannot write the trace file " + path + ": " + reason);
}

}  // namespace

// The port object the engine talks through; members end in reverse order: the trace
// wrapper before its file, both before the port they wrap.
struct Session::Port {
  ports::PortPtr opened;        // a port opened from its address
  std::shared_ptr<void> owner;  // or the keeper of a port the caller made
  IPort* inner = nullptr;       // the one of the two in use
  std::unique_ptr<TraceFile> traceFile;
  std::unique_ptr<ports::TracePort> trace;  // around `inner`, when asked for

  IPort* Get() const { return trace ? static_cast<IPort*>(trace.get()) : inner; }
};

Session::Session(const SessionOptions& options, std::unique_ptr<Port> port)
    : options(options), port(std::move(port)) {}

Session::~Session() { Finalize(&engine); }

std::unique_ptr<Session> Session::Open(const SessionOptions& options, Outcome* failure) {
  auto port = std::make_unique<Port>();
  std::string words;
  int32_t result = PALVEX_SUCCESS;
  port->opened = ports::OpenPort(options.port, &words, &result);
  if (!port->opened) {
    if (result == PALVEX_SUCCESS) result = PALVEX_ERROR_PORT_IO;
    // An address of no known form is the caller's mistake, not the port's.
    const FailedAt at =
        result == PALVEX_ERROR_INVALID_ARGUMENT ? FailedAt::Address : FailedAt::PortOpen;
    *failure =
        Outcome::Failed(result, at, "palvex_port_open", "opening port " + options.port, words);
    return nullptr;
  }
  port->inner = port->opened.get();
  std::unique_ptr<Session> session(new Session(options, std::move(port)));
  if (!session->Start({}, failure)) return nullptr;
  return session;
}

std::unique_ptr<Session> Session::OnPort(IPort* inner, std::shared_ptr<void> owner,
                                         const SessionOptions& options, Outcome* failure,
                                         EngineFactory factory) {
  auto port = std::make_unique<Port>();
  port->owner = std::move(owner);
  port->inner = inner;
  std::unique_ptr<Session> session(new Session(options, std::move(port)));
  if (!session->Start(factory, failure)) return nullptr;
  return session;
}

bool Session::Start(const EngineFactory& factory, Outcome* failure) {
  if (!options.trace.empty()) {
    port->traceFile = std::make_unique<TraceFile>(options.trace);
    if (!port->traceFile->IsOpen()) {
      *failure = TraceFailure(options.trace, port->traceFile->Reason());
      return false;
    }
    port->trace = std::make_unique<ports::TracePort>(*port->inner, port->traceFile->Stream());
  }
  engine = factory ? factory(port->Get()) : Initialize(port->Get());
  return true;
}

IPort* Session::PortObject() const { return port->Get(); }

Outcome Session::CheckTrace() {
  if (!port->traceFile) return {};
  const std::string reason = port->traceFile->Reason();
  return reason.empty() ? Outcome{} : TraceFailure(options.trace, reason);
}

int32_t Session::Call(const std::string& call, const std::function<int32_t(IPalvex*)>& body) {
  // Leaving the setting mode is the one call a stop still lets start.
  if (call != "ModeOut" && StopRequested()) {
    callSkipped = true;
    return PALVEX_ERROR_PORT_ABORTED;
  }
  IPalvex* target = engine;
  if (!runner) return body(target);
  return runner(call, [target, &body] { return body(target); });
}

Outcome Session::MarkStopped(Outcome outcome) const {
  if (callSkipped && outcome.at == FailedAt::Library &&
      outcome.result == PALVEX_ERROR_PORT_ABORTED) {
    outcome.at = FailedAt::Interrupted;
    outcome.detail = "stopped before " + outcome.call + " started";
  }
  return outcome;
}

}  // namespace palvex::tasks
