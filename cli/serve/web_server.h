// The web server of palvex serve: the page, the JSON API behind it (docs/http-api.md),
// the metrics and the access checks, over one worker per printer.
#ifndef PALVEX_CLI_SERVE_WEB_SERVER_H
#define PALVEX_CLI_SERVE_WEB_SERVER_H

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cli/serve/listen_address.h"
#include "cli/serve/serve_limits.h"
#include "cli/serve/served_printer.h"
#include "cli/serve/sim_faults.h"

namespace palvex::serve {

/// How often a served printer's status is looked at by default.
inline constexpr std::chrono::milliseconds kDefaultStatusInterval{30000};

struct ServeSettings {
  ListenAddress listen{"127.0.0.1", 8080};
  std::vector<std::string> ports{"sim"};  ///< the printers offered, by port address
  /// Asked for on every API call; must be set when `listen` is not loopback, and fit
  /// (AccessTokenProblem). Empty: no token asked for.
  std::string accessToken;
  size_t maxUpload = 1u << 20;      ///< largest request body (a block upload) in bytes
  bool modeSwitch = true;           ///< writes and block operations inside the setting mode
  std::vector<SimFault> simFaults;  ///< for the printers on "sim"
  size_t maxWaiting = 4;            ///< operations that may wait per printer
  /// How long a printer's connection stays open after its last operation.
  std::chrono::milliseconds idleClose = ServedPrinter::kDefaultIdleClose;
  /// How long a printer call waits for its operation before it answers 202 with the
  /// operation's address (GET /api/operations/ID).
  std::chrono::milliseconds answerWithin{1000};
  /// How often each idle printer's status is looked at (StatusLooks); 0: never.
  std::chrono::milliseconds statusInterval{kDefaultStatusInterval};
  ServeLimits limits;  ///< time limits and connection caps
  /// How each printer opens its session; empty: ServedPrinter::OpenSession.
  ServedPrinter::SessionFactory sessions;
};

class WebServer {
 public:
  explicit WebServer(ServeSettings settings);
  /// Stops serving, answers waiting operations as not run, waits for the running ones.
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  /// Binds the listening socket; false with the reason in `error`. A listen address
  /// beyond loopback without an access token, and an unfit token, are refused here.
  bool Bind(std::string* error);
  /// The port bound (after Bind).
  int Port() const;
  /// "http://HOST:PORT/".
  std::string Address() const;
  /// Serves until Stop; false when serving failed. Returns once every connection has
  /// ended: within a tenth of a second of Stop, or when the running operation's call ends.
  bool Run();
  /// Ends Run; callable from any thread, before Run too.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_WEB_SERVER_H
