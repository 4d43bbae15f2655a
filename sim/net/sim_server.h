// The simulated printer on the network: each SimPrinter served on its own TCP port (or
// on a given byte stream such as a pseudo-terminal), one client at a time, on a thread
// of the server's own. The printers run on the machine's clock, so their delays and
// pieces become real pauses on the wire.
//
// A second client of the same printer waits in the listen queue until the first one
// leaves; when a client leaves, its printer drops the line (SimPrinter::DropLine): a
// half-received command and unread answers are forgotten, the device document and the
// blocks stay.
//
// Usage:
//   std::string error;
//   auto server = palvex::sim::SimServer::Start({"127.0.0.1", 0, 1},
//       [](palvex::sim::SimPrinter& p, size_t) { p.SetBlockSize(512); }, &error);
//   ... connect to 127.0.0.1:server->Ports()[0] ...
//   server->WithPrinter(0, [](palvex::sim::SimPrinter& p) { p.AddFault(...); });
//   server->Stop(); server->Wait();   // or just destroy it
#ifndef PALVEX_SIM_NET_SIM_SERVER_H
#define PALVEX_SIM_NET_SIM_SERVER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_printer.h"

namespace palvex::sim {

struct SimServerOptions {
  std::string host = "127.0.0.1";  ///< address to listen on (IPv4, IPv6 or a name)
  uint16_t port = 0;               ///< first port; 0: each printer on a free port
  size_t printers = 1;             ///< printers, on ports port, port + 1, ... (or free ones)
  /// Keep each printer's record of commands and port calls across clients; by default
  /// it is cleared when a client leaves, so that a long-running server does not grow.
  bool keepRecord = false;
};

class SimServer {
 public:
  /// Called once for each printer before serving starts, with its index.
  using Setup = std::function<void(SimPrinter& printer, size_t index)>;

  /// Listens and starts serving; null with words in `*error` (when given) when a port
  /// cannot be opened.
  static std::unique_ptr<SimServer> Start(const SimServerOptions& options, const Setup& setup = {},
                                          std::string* error = nullptr);
  /// Serves one printer over `fd`, a byte stream that stays open (the master side of a
  /// pseudo-terminal, one end of a socket pair); the server closes it when it ends.
  static std::unique_ptr<SimServer> ServeStream(int fd, const Setup& setup = {},
                                                std::string* error = nullptr);

  /// Stops serving and waits for the server's thread.
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  /// The port of each printer, in printer order (0 for a stream).
  const std::vector<uint16_t>& Ports() const;
  /// Runs `use` on printer `index` while the server leaves it alone. Not from a Setup.
  void WithPrinter(size_t index, const std::function<void(SimPrinter&)>& use);
  /// Clients accepted so far by printer `index`.
  size_t ClientsServed(size_t index);

  /// Asks the server to stop; returns at once. Safe from any thread and from a signal
  /// handler (it only writes one byte to a pipe).
  void Stop();
  /// Waits until the server has stopped (after Stop, from another thread or a signal).
  void Wait();

 private:
  struct State;
  explicit SimServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state;
};

}  // namespace palvex::sim

#endif  // PALVEX_SIM_NET_SIM_SERVER_H
