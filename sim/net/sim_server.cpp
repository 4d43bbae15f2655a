/*
 * Serves simulated printers from one thread that waits on a wake line and one line per station,
 * then goes through the stations in turn. A station is watched on its listening socket until a
 * client connects, and on the client's line from then on; bytes read go to the printer, and its
 * answers pass through `out` back to the line. The thread and outside callers share the printers
 * under `lock`, which is free during the wait. Set-up ends before the thread begins, and the
 * destructor stops and joins the thread before the state goes away.
 */
#include "sim/net/sim_server.h"

#include <mutex>
#include <thread>
#include <utility>

#include "sim/net/listen_socket.h"
#include "sim/net/socket_calls.h"

namespace palvex::sim {
namespace {

constexpr size_t kChunk = 65536;
// While a printer has answers queued for later, the server looks again this often.
constexpr int kDuePollMs = 2;
// A stream whose far side is closed (a pseudo-terminal without its other end) reports a
// hang-up at once: look again after this pause rather than spin.
constexpr int kHangupPauseMs = 20;

// One printer and the line it is served on.
struct Station {
  std::unique_ptr<SimPrinter> printer;
  int listenFd = -1;
  int lineFd = -1;         // the connected client, or the given stream
  bool fixedLine = false;  // a given stream: kept open when the far side goes
  bool socket = true;
  bool hungUp = false;
  uint16_t port = 0;
  size_t clients = 0;
  Bytes out;  // answer bytes not yet written to the line
};

}  // namespace

struct SimServer::State {
  ~State() {
    for (Station& s : stations) {
      if (s.lineFd >= 0) net::CloseLine(s.lineFd, s.socket);
      if (s.listenFd >= 0) net::CloseLine(s.listenFd, true);
    }
    net::CloseWakeLine(wake);
  }

  void Run();
  void Serve(Station& s, bool readable);
  void Accept(Station& s);
  void DropClient(Station& s);
  void Pump(Station& s);
  void Flush(Station& s);

  net::SocketSession sockets;  // first: the sockets below are closed before it ends
  SimServerOptions options;
  std::vector<Station> stations;
  std::vector<uint16_t> ports;
  int wake[2] = {-1, -1};
  std::mutex lock;  // held while the server works on the printers
  std::thread thread;
  Bytes chunk = Bytes(kChunk);
};

void SimServer::State::Accept(Station& s) {
  const int fd = net::AcceptClient(s.listenFd);
  if (fd < 0) return;
  s.lineFd = fd;
  ++s.clients;
}

void SimServer::State::DropClient(Station& s) {
  s.printer->DropLine();
  if (!options.keepRecord) s.printer->ClearRecord();
  // Bytes meant for the client that left must not reach the next one.
  s.out.clear();
  if (s.fixedLine) {
    s.hungUp = true;
    return;
  }
  net::CloseLine(s.lineFd, s.socket);
  s.lineFd = -1;
}

// Moves the answers that are due now into `out`, a chunk at a time. PendingAnswerBytes also counts
// those due later, so an empty read has to end the loop.
void SimServer::State::Pump(Station& s) {
  while (s.printer->PendingAnswerBytes() != 0) {
    uint32_t count = 0;
    s.printer->Read(chunk.data(), static_cast<uint32_t>(chunk.size()), &count, 0);
    if (count == 0) break;  // the rest is due later
    if (s.lineFd >= 0) s.out.insert(s.out.end(), chunk.begin(), chunk.begin() + count);
  }
}

// Writes what the line takes and keeps the rest for a later round: of 1000 bytes with 600 taken,
// the last 400 move to the front of `out`.
void SimServer::State::Flush(Station& s) {
  size_t sent = 0;
  while (sent < s.out.size()) {
    const long n = net::WriteLine(s.lineFd, s.socket, s.out.data() + sent, s.out.size() - sent);
    if (n <= 0) break;  // full for now (or gone: the next read tells)
    sent += static_cast<size_t>(n);
  }
  s.out.erase(s.out.begin(), s.out.begin() + static_cast<std::ptrdiff_t>(sent));
}

void SimServer::State::Serve(Station& s, bool readable) {
  if (s.lineFd < 0) {
    if (readable) Accept(s);
    return;
  }
  if (readable) {
    const long n = net::ReadLine(s.lineFd, s.socket, chunk.data(), chunk.size());
    if (n > 0) {
      s.hungUp = false;
      uint32_t written = 0;
      // The printer must get the input before Pump runs, which reuses `chunk` for the answers.
      s.printer->Write(chunk.data(), static_cast<uint32_t>(n), &written, 0);
    } else if (n == net::kLineGone) {
      DropClient(s);
      return;
    }
  }
  // Done without new input too: answers that have come due, and bytes left over from a full line,
  // go out here.
  Pump(s);
  if (!s.out.empty()) Flush(s);
}

void SimServer::State::Run() {
  std::vector<net::Watched> polled;
  for (;;) {
    polled.clear();
    // Entry 0 is the wake line and each station adds exactly one entry, skipped or not, so station
    // i is found at i + 1 after the wait.
    polled.push_back({wake[0]});
    int timeout = -1;
    {
      std::lock_guard<std::mutex> hold(lock);
      for (Station& s : stations) {
        if (s.lineFd >= 0 && s.hungUp) {
          polled.push_back({});  // skipped this round
          timeout = kHangupPauseMs;
        } else if (s.lineFd >= 0) {
          // Room to write is asked for only while bytes are left over; an idle line is nearly
          // always writable and would end each wait at once.
          polled.push_back({s.lineFd, !s.out.empty()});
        } else {
          polled.push_back({s.listenFd});
        }
        if (s.printer->PendingAnswerBytes() != 0 && (timeout < 0 || timeout > kDuePollMs)) {
          timeout = kDuePollMs;
        }
      }
    }
    if (!net::WaitReady(polled, timeout)) return;
    // The wake byte is never read, so a Stop made before this wait began still ends the loop.
    if (polled[0].readable) return;  // Stop
    std::lock_guard<std::mutex> hold(lock);
    for (size_t i = 0; i < stations.size(); ++i) {
      Station& s = stations[i];
      bool readable = polled[i + 1].readable;
      if (s.hungUp) {
        s.hungUp = false;  // look again: the far side may be back
        // This line was left out of the wait, so a read is forced: it finds data, nothing yet, or
        // the hang-up again, which sets `hungUp` anew.
        readable = true;
      }
      Serve(s, readable);
    }
  }
}

SimServer::SimServer(std::unique_ptr<State> s) : state(std::move(s)) {}

SimServer::~SimServer() {
  Stop();
  Wait();
}

namespace {

bool MakeWakePipe(int wake[2], std::string* error) {
  if (net::MakeWakeLine(wake)) return true;
  if (error != nullptr) *error = "cannot make the server's wake-up pipe";
  return false;
}

}  // namespace

std::unique_ptr<SimServer> SimServer::Start(const SimServerOptions& options, const Setup& setup,
                                            std::string* error) {
  auto state = std::make_unique<State>();
  state->options = options;
  if (options.printers == 0) {
    if (error != nullptr) *error = "no printers to serve";
    return nullptr;
  }
  // The last port counts: 65534 with 2 printers ends at 65535 and passes, with 3 it ends at 65536
  // and is refused.
  if (options.port != 0 && options.port + options.printers - 1 > 65535) {
    if (error != nullptr) *error = "port range beyond 65535";
    return nullptr;
  }
  state->stations.resize(options.printers);
  for (size_t i = 0; i < options.printers; ++i) {
    Station& s = state->stations[i];
    s.printer = std::make_unique<SimPrinter>();
    const uint16_t wanted = options.port == 0 ? 0 : static_cast<uint16_t>(options.port + i);
    std::string words;
    s.listenFd = ListenOn(options.host, wanted, &s.port, &words);
    if (s.listenFd < 0) {
      if (error != nullptr) *error = words;
      // Destroying `state` here closes the sockets already opened for earlier printers.
      return nullptr;
    }
    if (setup) setup(*s.printer, i);
    state->ports.push_back(s.port);
  }
  if (!MakeWakePipe(state->wake, error)) return nullptr;
  // The thread keeps the State's own address, which does not change when the unique_ptr is moved.
  State* running = state.get();
  state->thread = std::thread([running] { running->Run(); });
  return std::unique_ptr<SimServer>(new SimServer(std::move(state)));
}

std::unique_ptr<SimServer> SimServer::ServeStream(int fd, const Setup& setup, std::string* error) {
  auto state = std::make_unique<State>();
  state->stations.resize(1);
  Station& s = state->stations[0];
  s.printer = std::make_unique<SimPrinter>();
  s.lineFd = fd;
  s.fixedLine = true;
  s.socket = false;
  s.clients = 1;
  if (!net::MakeStreamNonBlocking(fd)) {
    s.lineFd = -1;  // not ours to close: it is not usable
    if (error != nullptr) *error = "the stream given cannot be served";
    return nullptr;
  }
  // From here on a failure closes `fd` too, through State's destructor.
  if (setup) setup(*s.printer, 0);
  state->ports.push_back(0);
  if (!MakeWakePipe(state->wake, error)) return nullptr;
  State* running = state.get();
  state->thread = std::thread([running] { running->Run(); });
  return std::unique_ptr<SimServer>(new SimServer(std::move(state)));
}

// Needs no lock: the list is filled before the thread starts and not changed afterwards.
const std::vector<uint16_t>& SimServer::Ports() const { return state->ports; }

// An index out of range throws from `at`. `use` must not call WithPrinter or ClientsServed, as
// `lock` is not recursive, and the whole server stands still while it runs.
void SimServer::WithPrinter(size_t index, const std::function<void(SimPrinter&)>& use) {
  std::lock_guard<std::mutex> hold(state->lock);
  use(*state->stations.at(index).printer);
}

size_t SimServer::ClientsServed(size_t index) {
  std::lock_guard<std::mutex> hold(state->lock);
  return state->stations.at(index).clients;
}

void SimServer::Stop() { net::PokeWakeLine(state->wake); }

void SimServer::Wait() {
  // After a join the thread is no longer joinable, so the destructor may follow an explicit Wait.
  if (state->thread.joinable()) state->thread.join();
}

}  // namespace palvex::sim
