// A stream over a Winsock socket, non-blocking, waited on with select.
#include <winsock2.h>

#include <utility>

#include "ports/os_status.h"
#include "ports/win32/channels.h"
#include "ports/win32/winsock_session.h"

namespace palvex::ports::detail {
namespace {

// Each transfer makes one try and returns at once. A socket that is not ready gives an empty
// Moved, after which WaitReadable or WaitWritable can block until another try is worthwhile.
class SocketChannel final : public StreamChannel {
 public:
  SocketChannel(SOCKET socket, std::function<void()> close)
      : socket_(socket), close_(std::move(close)) {
    u_long on = 1;
    ioctlsocket(socket_, FIONBIO, &on);
  }
  // The body runs before session_ is destroyed, so the socket is closed while Winsock is still
  // started. A non-empty close_ replaces closesocket altogether.
  ~SocketChannel() override {
    if (close_) {
      close_();
    } else {
      closesocket(socket_);
    }
  }
  SocketChannel(const SocketChannel&) = delete;
  SocketChannel& operator=(const SocketChannel&) = delete;

  Moved Read(uint8_t* to, size_t room) override {
    const int n = recv(socket_, reinterpret_cast<char*>(to), static_cast<int>(IoPart(room)), 0);
    if (n > 0) return {static_cast<size_t>(n), false, 0};
    // recv gives 0 when the peer has ended its sending in an orderly way: the end of the stream,
    // not an error.
    if (n == 0) return {0, true, 0};
    const int err = WSAGetLastError();
    if (err == WSAEWOULDBLOCK || err == WSAEINTR) return {};
    return {0, false, StatusOnTransfer(err, true)};
  }

  Moved Write(const uint8_t* from, size_t count) override {
    const int n =
        send(socket_, reinterpret_cast<const char*>(from), static_cast<int>(IoPart(count)), 0);
    if (n > 0) return {static_cast<size_t>(n), false, 0};
    const int err = n < 0 ? WSAGetLastError() : 0;
    // Unlike with recv, 0 marks no end here: it counts as nothing moved, like a full send buffer.
    if (n == 0 || err == WSAEWOULDBLOCK || err == WSAEINTR) return {};
    return {0, false, StatusOnTransfer(err, false)};
  }

  void WaitReadable(uint32_t ms) override { Wait(true, ms); }
  void WaitWritable(uint32_t ms) override { Wait(false, ms); }
  bool HungUp() override { return false; }  // a socket's end is its loss

 private:
  void Wait(bool reading, uint32_t ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket_, &set);
    // Winsock reports some failures only in the third set, so the socket is put there too and such
    // a failure ends the wait early.
    fd_set failed = set;
    // 1500 ms becomes 1 s and 500000 microseconds; 0 ms only polls.
    timeval limit{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
    select(0, reading ? &set : nullptr, reading ? nullptr : &set, &failed, &limit);
  }

  WinsockSession session_;  // outlives the socket
  SOCKET socket_;
  std::function<void()> close_;
};

}  // namespace

std::unique_ptr<StreamChannel> MakeSocketChannel(intptr_t socket, std::function<void()> close) {
  return std::make_unique<SocketChannel>(static_cast<SOCKET>(socket), std::move(close));
}

}  // namespace palvex::ports::detail
