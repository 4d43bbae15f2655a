// serve: the web page over the library, for one or more printers.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/serve/browser_launch.h"
#include "cli/serve/random_token.h"
#include "cli/serve/token_file.h"
#include "cli/serve/web_server.h"
#include "cli/support/end_signals.h"
#include "cli/support/failure.h"

namespace palvex::cli {
namespace {

// The access token: from the file, else from the environment, else a fresh one (shown).
// Never from the command line, where every user of the machine could read it.
std::string AccessToken(const ServeOptions& options, bool* generated) {
  *generated = false;
  if (!options.tokenFile.empty()) {
    std::string token, error;
    if (!serve::ReadTokenFile(options.tokenFile, &token, &error)) {
      throw Failure(ExitCode::File, "error: " + error);
    }
    return token;
  }
  if (const char* token = std::getenv(kServeTokenVariable); token && *token) {
    const std::string problem = serve::AccessTokenProblem(token);
    if (!problem.empty()) throw UsageFailure(std::string(kServeTokenVariable) + ": " + problem);
    return token;
  }
  *generated = true;
  return serve::RandomToken();
}

serve::ServeSettings SettingsOf(const ServeOptions& options, const GlobalOptions& global,
                                bool* shownToken) {
  serve::ServeSettings settings;
  std::string error;
  const auto listen = serve::ParseListenAddress(options.listen, &error);
  if (!listen) throw UsageFailure(error);
  settings.listen = *listen;
  settings.ports = options.ports.empty() ? std::vector<std::string>{global.port} : options.ports;
  settings.maxUpload = options.maxUpload;
  settings.idleClose = std::chrono::seconds(options.idleCloseS);
  settings.statusInterval = std::chrono::seconds(options.statusIntervalS);
  settings.modeSwitch = !global.noModeSwitch;
  for (const std::string& text : options.simFaults) {
    const auto fault = serve::ParseSimFault(text, &error);
    if (!fault) throw UsageFailure("--sim-fault " + error);
    settings.simFaults.push_back(*fault);
  }
  *shownToken = false;
  if (!options.noToken) {
    settings.accessToken = AccessToken(options, shownToken);
  } else if (!listen->IsLoopback()) {
    throw UsageFailure("--no-token is for loopback only; beyond it every request needs the token");
  } else if (const char* token = std::getenv(kServeTokenVariable); token && *token) {
    throw UsageFailure(std::string("--no-token, but ") + kServeTokenVariable + " is set");
  }
  return settings;
}

// Sent by the tool to itself: serving has ended, or the stop is over. Only ever blocked and
// waited for, so that it is never taken for a stop from outside.
const int kServingEnded = EndSignals::SelfSignal();

// While the server stops (a running operation ends its call first, then the mode-out it
// still has), a second SIGINT or SIGTERM ends the tool at once with 128 + the signal and
// the words that a printer may still be in its setting mode and how to leave it.
class SecondStop {
 public:
  SecondStop(EndSignals& signals, const std::vector<std::string>& ports)
      : watcher([this, &signals, ports] { Watch(signals, ports); }) {}
  ~SecondStop() {
    over = true;
    EndSignals::RaiseSelf();
    watcher.join();
  }
  SecondStop(const SecondStop&) = delete;
  SecondStop& operator=(const SecondStop&) = delete;

 private:
  void Watch(EndSignals& signals, const std::vector<std::string>& ports) {
    for (;;) {
      const int signal = signals.Wait();
      if (signal != kServingEnded) EndAtOnce(signal, ports);
      if (over) return;  // else the server's own word that serving ended: still stopping
    }
  }

  [[noreturn]] static void EndAtOnce(int signal, const std::vector<std::string>& ports) {
    const std::string port = ports.size() == 1 ? ports.front() : "PORT";
    std::fprintf(stderr,
                 "palvex serve: ended at once: a printer at work may still be in its setting "
                 "mode\n  leave it with: palvex --port %s mode out\n",
                 port.c_str());
    std::fflush(stderr);
    std::_Exit(128 + signal);
  }

  std::atomic<bool> over{false};
  std::thread watcher;  // last: starts once `over` exists
};

}  // namespace

void RunServe(const GlobalOptions& global, const ServeOptions& options) {
  bool showToken = false;
  serve::ServeSettings settings = SettingsOf(options, global, &showToken);
  // Taken by this thread alone, so that the server's threads are never interrupted by them.
  EndSignals signals({SIGINT, SIGTERM, kServingEnded});

  const std::string token = settings.accessToken;
  auto server = std::make_unique<serve::WebServer>(settings);
  std::string error;
  if (!server->Bind(&error)) throw Failure(ExitCode::PortOpen, "error: " + error);

  // The token goes in the address's fragment, which browsers never send to a server.
  const std::string page = server->Address() + (token.empty() ? "" : "#token=" + token);
  const std::string address = showToken ? page : server->Address();
  std::printf("palvex serve: open %s in a browser%s\n", address.c_str(),
              settings.listen.IsWildcard() ? " (with any address of this machine)" : "");
  for (size_t i = 0; i < settings.ports.size(); ++i) {
    std::printf("  printer %zu: %s\n", i, settings.ports[i].c_str());
  }
  if (token.empty()) {
    std::printf("  no access token: every user of this machine can use the page\n");
  } else if (showToken) {
    std::printf("  every API call needs the access token in the address above\n");
  } else {
    std::printf(
        "  every API call needs the access token given: open the address with "
        "#token=TOKEN\n");
  }
  std::printf("  Ctrl-C ends\n");
  std::fflush(stdout);
  std::unique_ptr<serve::BrowserLaunch> launch;
  if (options.open) {
    launch = std::make_unique<serve::BrowserLaunch>(page);
    if (!launch->Error().empty()) {
      std::fprintf(stderr, "palvex serve: no browser opened (%s); open the address above\n",
                   launch->Error().c_str());
    }
  }

  bool served = true;
  std::thread runner([&server, &served] {
    served = server->Run();
    EndSignals::RaiseSelf();  // wakes the wait below when serving ended by itself
  });
  const int signal = signals.Wait();
  if (signal != kServingEnded) {
    std::fprintf(stderr,
                 "palvex serve: stopping; a running printer operation ends first (a second %s "
                 "ends at once)\n",
                 signal == SIGINT ? "Ctrl-C" : "SIGTERM");
  }
  {
    SecondStop second(signals, settings.ports);
    server->Stop();
    runner.join();
    server.reset();  // waits for the running operation
  }
  if (!served) throw Failure(ExitCode::PortOpen, "error: serving on " + options.listen + " failed");
}

}  // namespace palvex::cli
