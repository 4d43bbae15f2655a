// One session on one printer: the port that an address names (or one the caller made), an
// optional trace of every port call, and the engine on it, ended in the right order. Every
// printer task runs on a session.
//
// Usage:
//   tasks::Outcome failure;
//   auto session = tasks::Session::Open({"tcp://192.0.2.10", "", true}, &failure);
//   if (!session) return Report(failure);
//   std::string json;
//   const tasks::Outcome read = tasks::ReadDeviceInfo(*session, &json);
#ifndef PALVEX_TASKS_SESSION_H
#define PALVEX_TASKS_SESSION_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "palvex/palvex.h"
#include "tasks/outcome.h"

namespace palvex::tasks {

struct SessionOptions {
  std::string port = "sim";  ///< a port address of palvex/ports/port_open.h
  std::string trace;         ///< file for a trace of every port call; empty: no trace
  bool modeSwitch = true;    ///< writes and block tasks run inside the setting mode
  /// A stop shared by many sessions (a fleet's): once true, each acts as after RequestStop.
  /// Null: none. It outlives the session.
  const std::atomic<bool>* stop = nullptr;
};

/// Runs one library call that may wait on the printer (`call` names it, e.g. "Load") and
/// returns its result; a caller puts a progress display or a cancellation check around it.
using CallRunner =
    std::function<int32_t(const std::string& call, const std::function<int32_t()>& body)>;

/// Creates the engine on a port; the default is Initialize. Tests hand in one that builds
/// an engine on a virtual clock. Whatever it returns is ended with Finalize.
using EngineFactory = std::function<IPalvex*(IPort*)>;

class Session {
 public:
  /// Opens the port that `options.port` names (and the trace file), then creates the
  /// engine. Null on failure, with `*failure` saying why (FailedAt::Address, PortOpen or
  /// LocalFile). Throws nothing but std::bad_alloc.
  static std::unique_ptr<Session> Open(const SessionOptions& options, Outcome* failure);

  /// The same on a port object the caller made (a simulated printer with faults, a test's
  /// port); `owner` keeps it alive until the engine has ended. `options.port` only names
  /// it in messages.
  static std::unique_ptr<Session> OnPort(IPort* port, std::shared_ptr<void> owner,
                                         const SessionOptions& options, Outcome* failure,
                                         EngineFactory factory = {});

  /// Ends the engine, then the trace, then closes the port.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  IPalvex* Engine() const { return engine; }
  /// The port the engine talks through (the trace wrapper when a trace is written), for an
  /// exchange that the engine has no operation for; not to be used while a call runs.
  IPort* PortObject() const;
  const std::string& Address() const { return options.port; }
  bool ModeSwitch() const { return options.modeSwitch; }

  /// Success when no trace was asked for or all of it was written; else the failure
  /// (FailedAt::LocalFile) with the system's reason. A caller checks it once its tasks are
  /// done, so that a trace lost to a full disk is not passed over.
  Outcome CheckTrace();

  /// Every later library call that may wait goes through `runner`.
  void SetCallRunner(CallRunner runner) { this->runner = std::move(runner); }
  /// Runs `body` on the engine through the call runner. After RequestStop, every call but
  /// "ModeOut" returns PALVEX_ERROR_PORT_ABORTED at once without running `body`.
  int32_t Call(const std::string& call, const std::function<int32_t(IPalvex*)>& body);

  /// Asks the session's tasks to stop: the library call running now ends as it would (the
  /// library has no cancellation), no further call starts except leaving the setting mode,
  /// and the task's outcome says FailedAt::Interrupted. Any thread may call it, once or more.
  void RequestStop() { stopRequested = true; }
  bool StopRequested() const { return stopRequested || (options.stop && *options.stop); }
  /// `outcome` with a call that the stop kept from starting marked FailedAt::Interrupted;
  /// every task returns through it.
  Outcome MarkStopped(Outcome outcome) const;

 private:
  struct Port;
  Session(const SessionOptions& options, std::unique_ptr<Port> port);
  bool Start(const EngineFactory& factory, Outcome* failure);

  SessionOptions options;
  std::unique_ptr<Port> port;
  IPalvex* engine = nullptr;
  CallRunner runner;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> callSkipped{false};  // a call was not started since a stop was asked
};

/// Runs a task's `body` timed (Timed) and marked where a stop kept a call from starting.
template <typename Body>
Outcome RunTask(Session& session, Body&& body) {
  return session.MarkStopped(Timed(std::forward<Body>(body)));
}

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_SESSION_H
