// Printer calls that outlast their short wait: they answer 202 with an operation, the
// client asks for its answer later, and no HTTP thread waits for a printer meanwhile.
// The printers here are simulated ones on a virtual clock whose sessions open only when
// the test lets them, so a printer stays silent for exactly as long as the test needs.
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/serve/web_server.h"
#include "palvex/palvex.h"
#include "serve/virtual_sessions.h"

namespace palvex::serve {
namespace {

using namespace std::chrono_literals;

picojson::object Json(const std::string& text) {
  picojson::value value;
  const std::string error = picojson::parse(value, text);
  EXPECT_TRUE(error.empty()) << error << " in " << text;
  return value.is<picojson::object>() ? value.get<picojson::object>() : picojson::object{};
}

// A server whose printers answer nothing until Release: their sessions open only then.
class HeldServer {
 public:
  explicit HeldServer(ServeSettings settings) {
    settings.listen = {"127.0.0.1", 0};
    settings.answerWithin = 0ms;  // every call that is not done at once answers 202
    settings.sessions = [this](const tasks::SessionOptions& options,
                               const std::vector<SimFault>& faults, tasks::Outcome* failure) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++opening_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      return VirtualSession(options, faults, failure);
    };
    server_ = std::make_unique<WebServer>(settings);
    std::string error;
    EXPECT_TRUE(server_->Bind(&error)) << error;
    runner_ = std::thread([this] { server_->Run(); });
  }
  ~HeldServer() {
    Release();
    server_->Stop();
    runner_.join();
  }

  // A client of its own with a read time-out, so that a call held by the server fails the
  // test instead of hanging it.
  std::unique_ptr<httplib::Client> Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client->set_read_timeout(3, 0);
    return client;
  }
  // A session as the page starts it: its cookie, anti-forgery token and origin.
  httplib::Headers StartSession() const {
    auto answer = Client()->Get("/api/session");
    EXPECT_TRUE(answer && answer->status == 200);
    if (!answer) return {};
    const std::string cookie = answer->get_header_value("Set-Cookie");
    return {{"Cookie", cookie.substr(0, cookie.find(';'))},
            {"X-Palvex-Csrf", Json(answer->body)["csrfToken"].get<std::string>()},
            {"Origin", "http://127.0.0.1:" + std::to_string(server_->Port())}};
  }
  // Waits (bounded, as a guard) until `count` printers have begun to open their session.
  bool AwaitOpening(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return opening_ >= count; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  // The answer of a call: asked for at its operation's address while it answers 202.
  httplib::Result Settled(httplib::Result answer, const httplib::Headers& page) const {
    for (int asks = 0; asks < 10 && answer && answer->status == 202; ++asks) {
      answer = Client()->Get(answer->get_header_value("Location") + "?wait=5", page);
    }
    return answer;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int opening_ = 0;
  bool released_ = false;
  std::unique_ptr<WebServer> server_;
  std::thread runner_;
};

// Four silent printers and five calls each, the most that the queue bound lets wait.
TEST(Operations, SilentPrintersLeaveTheStatusAndThePageAnswering) {
  constexpr size_t kPrinters = 4, kCallsEach = 5;
  ServeSettings settings;
  settings.statusInterval = std::chrono::milliseconds(0);  // no looks unless a test asks
  settings.ports.assign(kPrinters, "sim");
  settings.simFaults.push_back(
      {palvex::sim::Fault::Kind::Silent, palvex::sim::CommandKind::BlockDelete});
  HeldServer rig(settings);
  const httplib::Headers page = rig.StartSession();

  std::vector<int> statuses(kPrinters * kCallsEach, 0);
  std::vector<std::string> locations(statuses.size());
  std::vector<std::thread> calls;
  auto call = [&](size_t slot, size_t printer) {
    calls.emplace_back([&, slot, printer] {
      auto answer =
          rig.Client()->Delete("/api/blocks/A/B?printer=" + std::to_string(printer), page);
      if (!answer) return;
      statuses[slot] = answer->status;
      locations[slot] = answer->get_header_value("Location");
    });
  };
  for (size_t printer = 0; printer < kPrinters; ++printer) {
    // The first call runs (its printer opens) before the others queue behind it.
    call(printer * kCallsEach, printer);
    EXPECT_TRUE(rig.AwaitOpening(static_cast<int>(printer) + 1));
    for (size_t k = 1; k < kCallsEach; ++k) call(printer * kCallsEach + k, printer);
  }
  for (std::thread& thread : calls) thread.join();
  for (size_t slot = 0; slot < statuses.size(); ++slot) {
    EXPECT_EQ(202, statuses[slot]) << "call " << slot;
    EXPECT_EQ(0u, locations[slot].find("/api/operations/")) << locations[slot];
  }

  auto status = rig.Client()->Get("/api/status", page);
  ASSERT_TRUE(status) << "GET /api/status did not answer while the printers are silent";
  ASSERT_EQ(200, status->status);
  auto printers = Json(status->body)["printers"].get<picojson::array>();
  ASSERT_EQ(kPrinters, printers.size());
  for (auto& printer : printers) {
    auto members = printer.get<picojson::object>();
    EXPECT_EQ("DeleteBlockData", members["running"].get<std::string>());
    EXPECT_EQ(kCallsEach - 1, members["waiting"].get<picojson::array>().size());
  }
  auto thePage = rig.Client()->Get("/");
  ASSERT_TRUE(thePage) << "the page did not answer while the printers are silent";
  EXPECT_EQ(200, thePage->status);
  auto overflow = rig.Client()->Delete("/api/blocks/A/B", page);
  ASSERT_TRUE(overflow);
  EXPECT_EQ(503, overflow->status) << "the per-printer queue bound stays";

  // An operation is its session's own.
  auto other = rig.Client()->Get(locations[0], rig.StartSession());
  ASSERT_TRUE(other);
  EXPECT_EQ(404, other->status);
  EXPECT_EQ("no-operation", Json(other->body)["error"].get<std::string>());
  auto own = rig.Client()->Get(locations[0] + "?wait=0", page);
  ASSERT_TRUE(own);
  EXPECT_EQ(202, own->status);
  auto running = Json(own->body);
  EXPECT_EQ("DeleteBlockData", running["operation"].get<std::string>());
  EXPECT_FALSE(running["ended"].get<bool>());

  // Once the printers answer (the silent delete times out on their virtual clocks), every
  // operation answers what its call would have.
  rig.Release();
  for (const std::string& location : locations) {
    auto ended = rig.Settled(rig.Client()->Get(location, page), page);
    ASSERT_TRUE(ended);
    EXPECT_EQ(504, ended->status) << ended->body;
    auto body = Json(ended->body);
    EXPECT_EQ("DeleteBlockData", body["operation"].get<std::string>());
    EXPECT_EQ(PALVEX_ERROR_TIMEOUT, body["result"].get<double>());
  }
}

// A printer that refuses to leave its setting mode: the ended operations carry the
// warning in the body, and beside a download's bytes in a header.
TEST(Operations, AnEndedOperationAnswersAsItsCallWouldHave) {
  ServeSettings settings;
  settings.statusInterval = std::chrono::milliseconds(0);  // no looks unless a test asks
  settings.simFaults.push_back(
      {palvex::sim::Fault::Kind::Refuse, palvex::sim::CommandKind::ModeOut});
  HeldServer rig(settings);
  const httplib::Headers page = rig.StartSession();

  auto put = rig.Client()->Put("/api/blocks/A/B", page, "xyz", "application/octet-stream");
  ASSERT_TRUE(put);
  ASSERT_EQ(202, put->status) << put->body;
  auto running = Json(put->body);
  EXPECT_EQ("SetBlockData", running["operation"].get<std::string>());
  EXPECT_EQ(put->get_header_value("Location"), running["location"].get<std::string>());
  auto badWait = rig.Client()->Get(put->get_header_value("Location") + "?wait=soon", page);
  ASSERT_TRUE(badWait);
  EXPECT_EQ(400, badWait->status);

  rig.Release();
  auto stored = rig.Settled(std::move(put), page);
  ASSERT_TRUE(stored);
  ASSERT_EQ(200, stored->status) << stored->body;
  auto body = Json(stored->body);
  EXPECT_EQ(3, body["size"].get<double>());
  ASSERT_TRUE(body["leftInSettingMode"].is<picojson::object>()) << stored->body;

  auto get = rig.Client()->Get("/api/blocks/A/B", page);
  ASSERT_TRUE(get);
  const std::string location = get->get_header_value("Location");
  auto download = rig.Settled(std::move(get), page);
  ASSERT_TRUE(download);
  EXPECT_EQ(200, download->status);
  EXPECT_EQ("xyz", download->body);
  EXPECT_EQ("application/octet-stream", download->get_header_value("Content-Type"));
  EXPECT_EQ("attachment; filename=\"A_B.bin\"", download->get_header_value("Content-Disposition"));
  auto left = Json(download->get_header_value("X-Palvex-Left-In-Setting-Mode"));
  EXPECT_EQ("PALVEX_ERROR_MODE_REFUSED", left["name"].get<std::string>());
  if (!location.empty()) {
    auto again = rig.Client()->Get(location, page);
    ASSERT_TRUE(again);
    EXPECT_EQ("xyz", again->body) << "an ended operation answers again";
  }
}

}  // namespace
}  // namespace palvex::serve
