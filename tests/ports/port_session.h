// Helpers for the port tests: an engine over a port through the exports, values read
// back, and a scripted TCP peer on loopback for the byte-level cases.
#ifndef PALVEX_TESTS_PORTS_PORT_SESSION_H
#define PALVEX_TESTS_PORTS_PORT_SESSION_H

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "palvex/palvex.h"
#include "palvex/port.h"

namespace port_tests {

using Bytes = std::vector<uint8_t>;

/// An engine of the exports over `port`, finalized at the end of the scope.
class Engine {
 public:
  explicit Engine(IPort* port) : handle(Initialize(port)) {}
  ~Engine() { Finalize(&handle); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  IPalvex* operator*() const { return handle; }

  /// The device document's string at `key`, or "<error N>".
  std::string Value(const std::string& key) const;

 private:
  IPalvex* handle;
};

/// One step of a scripted peer: pause `pauseMs`, then send `send`; `close` ends the
/// connection.
struct PeerStep {
  uint32_t pauseMs = 0;
  Bytes send;
  bool close = false;
};

/// A TCP peer on 127.0.0.1 (a free port) that accepts one client and plays its script.
/// Every wait is bounded (2 s), so it ends by itself.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<PeerStep> script);
  ~ScriptedPeer();
  uint16_t Port() const { return port; }
  std::string Uri() const { return "tcp://127.0.0.1:" + std::to_string(port); }

 private:
  void Play(std::vector<PeerStep> script);
  int listenFd = -1;
  uint16_t port = 0;
  std::thread thread;
};

/// A loopback port that nobody listens on (bound once, then closed).
uint16_t UnusedPort();

}  // namespace port_tests

#endif  // PALVEX_TESTS_PORTS_PORT_SESSION_H
