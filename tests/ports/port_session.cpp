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
  const int32_t result = GetValue(handle, key.data(), static_cast<uint32_t>(key.size()), buffer,
                                  sizeof buffer);
  if (result != PALVEX_SUCCESS) return "<error " + std::to_string(result) + ">";
  return buffer;
}

ScriptedPeer::ScriptedPeer(std::vector<PeerStep> script) {
  listenFd = LoopbackListener(&port);
  thread = std::thread([this, script] { Play(script); });
}

ScriptedPeer::~ScriptedPeer() {
  if (thread.joinable()) thread.join();
  close(listenFd);
}

const Bytes& ScriptedPeer::Received() {
  if (thread.joinable()) thread.join();
  return received;
}

void ScriptedPeer::Play(std::vector<PeerStep> script) {
  pollfd p{listenFd, POLLIN, 0};
  if (poll(&p, 1, kBoundMs) <= 0) return;
  const int fd = accept(listenFd, nullptr, nullptr);
  if (fd < 0) return;
  uint8_t chunk[4096];
  for (const PeerStep& step : script) {
    const size_t want = received.size() + step.awaitBytes;
    while (received.size() < want) {
      pollfd r{fd, POLLIN, 0};
      if (poll(&r, 1, kBoundMs) <= 0) break;
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      received.insert(received.end(), chunk, chunk + n);
    }
    if (step.pauseMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
    if (!step.send.empty()) send(fd, step.send.data(), step.send.size(), MSG_NOSIGNAL);
    if (step.close) break;
  }
  // Collect what else comes until the client closes (or the bound runs out).
  for (;;) {
    pollfd r{fd, POLLIN, 0};
    if (poll(&r, 1, script.empty() || script.back().close ? 0 : kBoundMs) <= 0) break;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    received.insert(received.end(), chunk, chunk + n);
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
