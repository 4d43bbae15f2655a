/*
 * Gives the port tests a live TCP peer on loopback and a short way to read engine values as text.
 * A ScriptedPeer listens from its constructor on and plays its steps to one client on its own
 * thread, which the destructor waits for. Its polls are bounded, so a client that does not connect
 * ends the thread instead of hanging the test.
 */
#include "ports/port_session.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace port_tests {
namespace {

constexpr int kBoundMs = 2000;

int LoopbackListener(uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
  address.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(fd, 1);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

std::string Engine::Value(const std::string& key) const {
  char buffer[256];
  const int32_t result =
      GetValue(handle, key.data(), static_cast<uint32_t>(key.size()), buffer, sizeof buffer);
  if (result != PALVEX_SUCCESS) return "<error " + std::to_string(result) + ">";
  return buffer;
}

ScriptedPeer::ScriptedPeer(std::vector<PeerStep> script) {
  // Listening starts before the thread does, so a client may connect as soon as the constructor
  // returns.
  listenFd = LoopbackListener(&port);
  thread = std::thread([this, script] { Play(script); });
}

ScriptedPeer::~ScriptedPeer() {
  // Join first, because Play still uses listenFd.
  if (thread.joinable()) thread.join();
  close(listenFd);
}

void ScriptedPeer::Play(std::vector<PeerStep> script) {
  pollfd p{listenFd, POLLIN, 0};
  if (poll(&p, 1, kBoundMs) <= 0) return;
  const int fd = accept(listenFd, nullptr, nullptr);
  if (fd < 0) return;
  bool closed = false;
  for (const PeerStep& step : script) {
    if (step.pauseMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
    if (!step.send.empty()) send(fd, step.send.data(), step.send.size(), MSG_NOSIGNAL);
    if (step.close) {
      closed = true;
      break;
    }
  }
  // Stay connected until the client closes (or the bound runs out).
  uint8_t chunk[4096];
  while (!closed) {
    pollfd r{fd, POLLIN, 0};
    // Received bytes are discarded; the bound starts anew with each chunk.
    if (poll(&r, 1, kBoundMs) <= 0 || read(fd, chunk, sizeof chunk) <= 0) break;
  }
  close(fd);
}

uint16_t UnusedPort() {
  uint16_t port = 0;
  const int fd = LoopbackListener(&port);
  close(fd);
  return port;
}

}  // namespace port_tests
