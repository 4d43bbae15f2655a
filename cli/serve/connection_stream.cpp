#include "cli/serve/connection_stream.h"

#include <algorithm>
#include <cstring>

#include "cli/serve/json_answers.h"
#include "cli/serve/request_framing.h"

namespace palvex::serve {
namespace {

constexpr std::chrono::milliseconds kStopStep{100};

}  // namespace

ConnectionStream::ConnectionStream(SocketId socket, ConnectionGuard::Slot& slot,
                                   const ServeLimits& limits, const std::atomic<bool>& stopping)
    : socket_(socket), slot_(slot), limits_(limits), stopping_(stopping), deadline_(Clock::now()) {}

bool ConnectionStream::WaitFor(bool forSend, Clock::time_point deadline) const {
  for (;;) {
    // Once the server stops, reads end at once; an answer (that of a call that was
    // running) is still sent as far as the socket takes it without waiting.
    const bool stopping = stopping_ || slot_.Evicted();
    const auto now = Clock::now();
    if ((stopping && !forSend) || now >= deadline) return false;
    // Rounded up, so that a wait that ends empty has reached the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    const int ready = WaitReady(socket_, forSend,
                                stopping ? 0 : static_cast<int>(std::min(left, kStopStep).count()));
    if (ready > 0) return true;  // an error or hang-up shows in the read or send that follows
    if (stopping || ready < 0) return false;
  }
}

bool ConnectionStream::WaitForRequest() {
  if (answered_) return false;
  inBody_ = false;
  slot_.SetWaiting(true);
  return begin_ < end_ || (WaitFor(false, Clock::now() + limits_.idleTime) && Fill());
}

void ConnectionStream::BeginHeaders() {
  inBody_ = false;
  headerTaken_ = 0;
  deadline_ = Clock::now() + limits_.headerTime;
}

void ConnectionStream::BeginBody(uint64_t maxBody) {
  slot_.SetWaiting(false);
  inBody_ = true;
  maxBody_ = maxBody;
  bodyTaken_ = 0;
  deadline_ = Clock::now() + limits_.bodyTime;
}

bool ConnectionStream::Fill() {
  const long got = ReceiveSome(socket_, buffer_, sizeof buffer_, false);
  if (got <= 0) return false;
  begin_ = 0;
  end_ = static_cast<size_t>(got);
  return true;
}

bool ConnectionStream::is_readable() const { return begin_ < end_ || WaitFor(false, deadline_); }

bool ConnectionStream::is_writable() const {
  return !answered_ && WaitFor(true, Clock::now() + limits_.sendTime);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (answered_) return -1;
  if (begin_ == end_) {
    if (!WaitFor(false, deadline_)) {
      if (!stopping_ && Clock::now() >= deadline_) {
        Refuse(408, "Request Timeout",
               inBody_ ? "the request body did not arrive in time"
                       : "the request headers did not arrive in time");
      }
      return -1;
    }
    if (!Fill()) return begin_ == end_ ? 0 : -1;
  }
  size_t take = std::min(size, end_ - begin_);
  if (inBody_) {
    if (bodyTaken_ + take > maxBody_) {
      Refuse(413, "Payload Too Large", TooLargeWords(maxBody_));
      return -1;
    }
    bodyTaken_ += take;
  } else if ((headerTaken_ += take) > limits_.maxHeaderBytes) {
    // The HTTP library bounds each header line, not how many there are.
    Refuse(431, "Request Header Fields Too Large", "the request headers are too large");
    return -1;
  }
  std::memcpy(ptr, buffer_ + begin_, take);
  begin_ += take;
  return static_cast<ssize_t>(take);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (answered_) return static_cast<ssize_t>(size);  // the refusal sent here stands
  size_t sent = 0;
  while (sent < size) {
    if (!WaitFor(true, Clock::now() + limits_.sendTime)) return -1;
    const long done = SendSome(socket_, ptr + sent, size - sent, false);
    if (done <= 0) return -1;
    sent += static_cast<size_t>(done);
  }
  return static_cast<ssize_t>(size);
}

// Sent only before the server has begun its own answer: a refusal comes while the request
// is read, and the server answers after reading.
void ConnectionStream::Refuse(int status, const char* reason, const std::string& words) {
  const std::string body = ServerErrorBody(status == 408 ? "timeout" : "too-large", words);
  const std::string answer =
      "HTTP/1.1 " + std::to_string(status) + " " + reason +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff"
      "\r\nConnection: close\r\n\r\n" +
      body;
  write(answer.data(), answer.size());
  answered_ = true;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  port = 0;
  PeerAddress(socket_, &ip, &port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  port = 0;
  LocalAddress(socket_, &ip, &port);
}

}  // namespace palvex::serve
