// The web server under clients that misbehave on purpose: headers sent a byte at a time,
// idle and many connections, bodies framed so that another reader would take them
// differently, bodies larger than the upload limit, a stop while an upload is under way.
// These are socket tests on loopback, so their limits run in real time: each is set short
// and every wait has a generous bound; nothing is asserted about speed beyond that bound.
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/serve/web_server.h"
#include "serve/raw_connection.h"
#include "serve/virtual_sessions.h"

namespace palvex::serve {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kBound{5000};  // generous: a wait that should end far sooner

ServeSettings Loopback() {
  ServeSettings settings;
  settings.statusInterval = std::chrono::milliseconds(0);  // no looks unless a test asks
  settings.listen = {"127.0.0.1", 0};
  settings.sessions = VirtualSession;
  return settings;
}

class LimitsRig {
 public:
  explicit LimitsRig(const ServeSettings& settings) : server_(settings) {
    std::string error;
    EXPECT_TRUE(server_.Bind(&error)) << error;
    runner_ = std::thread([this] { server_.Run(); });
  }
  ~LimitsRig() { Stop(); }

  // How long Run took to end after Stop.
  milliseconds Stop() {
    const auto start = Clock::now();
    server_.Stop();
    if (runner_.joinable()) runner_.join();
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  }

  int Port() const { return server_.Port(); }
  std::unique_ptr<httplib::Client> Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", Port());
    client->set_connection_timeout(kBound);
    client->set_read_timeout(kBound);
    return client;
  }

  // The headers of the page's own requests with a fresh session: Host, Origin, the
  // session cookie and the anti-forgery token, each line ending in CRLF.
  std::string PageHeaders() const {
    auto answer = Client()->Get("/api/session");
    EXPECT_TRUE(answer && answer->status == 200);
    if (!answer) return "";
    picojson::value json;
    picojson::parse(json, answer->body);
    const std::string cookie = answer->get_header_value("Set-Cookie");
    const std::string host = "127.0.0.1:" + std::to_string(Port());
    return "Host: " + host + "\r\nOrigin: http://" + host +
           "\r\nCookie: " + cookie.substr(0, cookie.find(';')) +
           "\r\nX-Palvex-Csrf: " + json.get("csrfToken").to_str() + "\r\n";
  }

 private:
  WebServer server_;
  std::thread runner_;
};

// The answer to `request`, sent whole on a connection of its own, and the server closed
// that connection after it.
struct RawAnswer {
  int status = 0;
  bool closed = false;
  std::string text;
};
RawAnswer Exchange(int port, const std::string& request) {
  RawConnection connection(port);
  EXPECT_TRUE(connection.Connected());
  connection.Send(request);
  RawAnswer answer;
  answer.text = connection.ReadUntilClosed(kBound);
  answer.status = RawConnection::StatusOf(answer.text);
  answer.closed = connection.Closed();
  return answer;
}

struct FramingCase {
  const char* name;
  const char* framing;  // header lines after the page's own, each ending in CRLF
  const char* body;
  int status;
};

class ServeFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ServeFraming, IsRefusedBeforeTheBodyIsTaken) {
  ServeSettings settings = Loopback();
  settings.maxUpload = 64;
  LimitsRig rig(settings);
  const FramingCase& row = GetParam();
  const RawAnswer answer =
      Exchange(rig.Port(), "PUT /api/blocks/A/B HTTP/1.1\r\n" + rig.PageHeaders() + row.framing +
                               "\r\n" + row.body);
  EXPECT_EQ(row.status, answer.status) << answer.text;
  EXPECT_TRUE(answer.closed) << "what is left of the body is not read as a request";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ServeFraming,
    ::testing::Values(
        FramingCase{"ALengthList", "Content-Length: 1, 1\r\n", "x", 400},
        FramingCase{"TwoLengths", "Content-Length: 1\r\nContent-Length: 1\r\n", "x", 400},
        FramingCase{"ContradictoryLengths", "Content-Length: 1\r\nContent-Length: 2\r\n", "xy",
                    400},
        FramingCase{"ASignedLength", "Content-Length: +1\r\n", "x", 400},
        FramingCase{"LengthAndChunked", "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n",
                    "1\r\nx\r\n0\r\n\r\n", 400},
        FramingCase{"AnotherTransferCoding", "Transfer-Encoding: gzip, chunked\r\n",
                    "1\r\nx\r\n0\r\n\r\n", 501},
        FramingCase{"Gzip", "Content-Encoding: gzip\r\nContent-Length: 1\r\n", "x", 415},
        FramingCase{"Deflate", "Content-Encoding: deflate\r\nContent-Length: 1\r\n", "x", 415},
        FramingCase{"Brotli", "Content-Encoding: br\r\nContent-Length: 1\r\n", "x", 415},
        // Only the headers are sent: the refusal comes before any of the body.
        FramingCase{"LongerThanTheLimit", "Content-Length: 65\r\n", "", 413}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServeLimits, ARequestWithNeitherLengthNorChunksHasNoBody) {
  LimitsRig rig(Loopback());
  const RawAnswer answer =
      Exchange(rig.Port(),
               "POST /api/mode/in HTTP/1.1\r\n" + rig.PageHeaders() + "Connection: close\r\n\r\n");
  EXPECT_EQ(200, answer.status) << answer.text;
}

TEST(ServeLimits, ABodyThatWouldBeRefusedIsNotAskedFor) {
  ServeSettings settings = Loopback();
  settings.maxUpload = 64;
  LimitsRig rig(settings);
  const RawAnswer answer =
      Exchange(rig.Port(), "PUT /api/blocks/A/B HTTP/1.1\r\n" + rig.PageHeaders() +
                               "Content-Length: 65\r\nExpect: 100-continue\r\n\r\n");
  EXPECT_EQ(413, answer.status) << answer.text;
}

std::string Chunk(const std::string& bytes) {
  char size[16];
  std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
  return size + bytes + "\r\n";
}

TEST(ServeLimits, AChunkedBodyIsTakenWithinTheUploadLimitAndCutOffBeyondIt) {
  ServeSettings settings = Loopback();
  settings.maxUpload = 1024;
  LimitsRig rig(settings);
  const std::string head =
      "PUT /api/blocks/A/B HTTP/1.1\r\n" + rig.PageHeaders() + "Transfer-Encoding: chunked\r\n\r\n";
  const RawAnswer fits = Exchange(rig.Port(), head + Chunk(std::string(300, 'a')) +
                                                  Chunk(std::string(300, 'b')) + "0\r\n\r\n");
  EXPECT_EQ(200, fits.status) << fits.text;
  EXPECT_NE(std::string::npos, fits.text.find("\"size\":600")) << fits.text;

  // Twice the limit without the last chunk: the answer comes while the body arrives.
  RawConnection connection(rig.Port());
  ASSERT_TRUE(connection.Connected());
  connection.Send(head);
  for (int i = 0; i < 8 && connection.Send(Chunk(std::string(256, 'c'))); ++i) {
  }
  const std::string answer = connection.ReadUntilClosed(kBound);
  EXPECT_EQ(413, RawConnection::StatusOf(answer)) << answer;
  EXPECT_TRUE(connection.Closed());
}

TEST(ServeLimits, HeadersSentAByteAtATimeAreCutOffAtTheHeaderDeadline) {
  ServeSettings settings = Loopback();
  settings.limits.headerTime = milliseconds(300);
  LimitsRig rig(settings);
  RawConnection connection(rig.Port());
  ASSERT_TRUE(connection.Connected());
  connection.Send("GET / HTTP/1.1\r\nX-Slow: ");
  const auto start = Clock::now();
  std::string answer;
  // Each byte comes well within any time limit on a single read.
  while (!connection.Closed() && Clock::now() - start < kBound) {
    connection.Send("x");
    answer += connection.ReadUntilClosed(milliseconds(50));
  }
  EXPECT_TRUE(connection.Closed());
  EXPECT_EQ(408, RawConnection::StatusOf(answer)) << answer;
}

TEST(ServeLimits, ABodySentAByteAtATimeIsCutOffAtTheBodyDeadline) {
  ServeSettings settings = Loopback();
  settings.limits.bodyTime = milliseconds(300);
  LimitsRig rig(settings);
  RawConnection connection(rig.Port());
  ASSERT_TRUE(connection.Connected());
  connection.Send("PUT /api/blocks/A/B HTTP/1.1\r\n" + rig.PageHeaders() +
                  "Content-Length: 1000\r\n\r\n");
  const auto start = Clock::now();
  std::string answer;
  while (!connection.Closed() && Clock::now() - start < kBound) {
    connection.Send("x");
    answer += connection.ReadUntilClosed(milliseconds(50));
  }
  EXPECT_TRUE(connection.Closed());
  EXPECT_EQ(408, RawConnection::StatusOf(answer)) << answer;
}

TEST(ServeLimits, HeadersPastTheirSizeLimitAreCutOff) {
  LimitsRig rig(Loopback());
  RawConnection connection(rig.Port());
  ASSERT_TRUE(connection.Connected());
  connection.Send("GET / HTTP/1.1\r\n");
  // Every line well within the HTTP library's bound on one line.
  const std::string lines = [] {
    std::string text;
    for (int i = 0; i < 1024; ++i) text += "X-Many: " + std::string(90, 'h') + "\r\n";
    return text;
  }();
  for (int i = 0; i < 4 && connection.Send(lines); ++i) {
  }
  const std::string answer = connection.ReadUntilClosed(kBound);
  EXPECT_EQ(431, RawConnection::StatusOf(answer)) << answer.substr(0, 200);
  EXPECT_TRUE(connection.Closed());
}

TEST(ServeLimits, AnIdleConnectionIsClosedAfterTheIdleTime) {
  ServeSettings settings = Loopback();
  settings.limits.idleTime = milliseconds(200);
  LimitsRig rig(settings);
  RawConnection connection(rig.Port());
  ASSERT_TRUE(connection.Connected());
  EXPECT_EQ("", connection.ReadUntilClosed(kBound));
  EXPECT_TRUE(connection.Closed());
}

TEST(ServeLimits, ANewcomerTakesTheOldestIdlePlaceOfItsAddressOrIsRefused) {
  ServeSettings settings = Loopback();
  settings.limits.maxPerAddress = 3;
  LimitsRig rig(settings);
  const std::string page = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(rig.Port()) +
                           "\r\nConnection: close\r\n\r\n";
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<RawConnection>(rig.Port()));
  EXPECT_EQ(200, Exchange(rig.Port(), page).status) << "idle connections keep no one out";
  idle[0]->ReadUntilClosed(kBound);
  EXPECT_TRUE(idle[0]->Closed()) << "the oldest idle one made room";
  idle[1]->ReadUntilClosed(milliseconds(0));
  EXPECT_FALSE(idle[1]->Closed());

  // Three uploads under way (their headers taken, as 100 Continue tells): none of them is
  // dropped for a newcomer.
  const std::string upload = "PUT /api/blocks/A/B HTTP/1.1\r\n" + rig.PageHeaders() +
                             "Content-Length: 1000\r\nExpect: 100-continue\r\n\r\n";
  idle.clear();
  std::vector<std::unique_ptr<RawConnection>> uploads;
  for (int i = 0; i < 3; ++i) {
    uploads.push_back(std::make_unique<RawConnection>(rig.Port()));
    ASSERT_TRUE(uploads.back()->Send(upload));
    ASSERT_NE(std::string::npos, uploads.back()->ReadUntilClosed(kBound, "\r\n\r\n").find(" 100 "));
  }
  int status = 0;
  for (const auto start = Clock::now(); status != 503 && Clock::now() - start < kBound;) {
    status = Exchange(rig.Port(), page).status;  // until the idle ones have ended
  }
  EXPECT_EQ(503, status);
  for (auto& connection : uploads) {
    connection->ReadUntilClosed(milliseconds(0));
    EXPECT_FALSE(connection->Closed());
  }
}

TEST(ServeLimits, ThePageAndTheStatusAnswerWhile200SlowAndIdleClientsHoldConnections) {
  LimitsRig rig(Loopback());
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < 200; ++i) {
    clients.push_back(std::make_unique<RawConnection>(rig.Port()));
    ASSERT_TRUE(clients.back()->Connected());
    // Half are idle, half have begun their headers and go on slowly.
    if (i % 2) clients.back()->Send("GET / HTTP/1.1\r\nX-Slow: ");
  }
  const std::string pageHeaders = rig.PageHeaders();  // GET /api/session
  ASSERT_FALSE(pageHeaders.empty());
  auto client = rig.Client();
  const auto start = Clock::now();
  auto page = client->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(200, page->status);
  const RawAnswer status = Exchange(rig.Port(), "GET /api/status HTTP/1.1\r\n" + pageHeaders +
                                                    "Connection: close\r\n\r\n");
  EXPECT_EQ(200, status.status) << status.text;
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  RecordProperty("page_and_status_ms", static_cast<int>(took.count()));

  for (size_t i = 0; i < clients.size(); ++i) {
    if (i % 2) {
      EXPECT_TRUE(clients[i]->Send("x"));
    }
    clients[i]->ReadUntilClosed(milliseconds(0));
    EXPECT_FALSE(clients[i]->Closed()) << "client " << i << " was let go, not held";
  }
}

TEST(ServeLimits, StoppingWaitsNeitherForASlowUploadNorForAnIdleClient) {
  LimitsRig rig(Loopback());
  RawConnection upload(rig.Port());
  RawConnection idle(rig.Port());
  ASSERT_TRUE(upload.Connected() && idle.Connected());
  ASSERT_TRUE(upload.Send("PUT /api/blocks/A/B HTTP/1.1\r\n" + rig.PageHeaders() +
                          "Content-Length: 1000\r\n\r\n" + std::string(10, 'x')));
  std::this_thread::sleep_for(milliseconds(100));  // the upload's headers are taken
  EXPECT_LT(rig.Stop().count(), kBound.count());
}

TEST(ServeLimits, StoppingLetsTheRunningCallEndAndItsAnswerReachTheClient) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first{true};
  ServeSettings settings = Loopback();
  // Opening the printer is the running call: it ends when the test says.
  settings.sessions = [&](const tasks::SessionOptions& options, const std::vector<SimFault>& faults,
                          tasks::Outcome* failure) {
    if (first.exchange(false)) {
      entered.set_value();
      released.wait();
    }
    return VirtualSession(options, faults, failure);
  };
  LimitsRig rig(settings);
  RawConnection connection(rig.Port());
  ASSERT_TRUE(connection.Connected());
  connection.Send("GET /api/device HTTP/1.1\r\n" + rig.PageHeaders() + "Connection: close\r\n\r\n");
  entered.get_future().wait();
  std::thread stopper([&rig] { rig.Stop(); });
  std::this_thread::sleep_for(milliseconds(300));  // the stop has reached every connection
  release.set_value();
  const std::string answer = connection.ReadUntilClosed(kBound);
  stopper.join();
  EXPECT_NE(0, RawConnection::StatusOf(answer)) << "the running call's answer is sent";
}

}  // namespace
}  // namespace palvex::serve
