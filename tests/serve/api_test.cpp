// The HTTP API as a client sees it: a server on a free loopback port over the simulated
// printer, driven with an HTTP client. Each exchange with the simulated printer takes
// its real pauses (tens of milliseconds).
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>

#include <memory>
#include <string>
#include <thread>

#include "cli/serve/web_server.h"
#include "palvex/palvex.h"

namespace palvex::serve {
namespace {

picojson::object Json(const std::string& text) {
  picojson::value value;
  const std::string error = picojson::parse(value, text);
  EXPECT_TRUE(error.empty()) << error << " in " << text;
  return value.is<picojson::object>() ? value.get<picojson::object>() : picojson::object{};
}

double Number(const picojson::object& object, const std::string& key) {
  const auto member = object.find(key);
  return member != object.end() && member->second.is<double>() ? member->second.get<double>() : 0;
}

class ServerRig {
 public:
  explicit ServerRig(ServeSettings settings = Loopback()) : server_(std::make_unique<WebServer>(settings)) {
    std::string error;
    bound_ = server_->Bind(&error);
    EXPECT_TRUE(bound_) << error;
    if (!bound_) return;
    runner_ = std::thread([this] { server_->Run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(30, 0);
    host_ = "127.0.0.1:" + std::to_string(server_->Port());
  }
  ~ServerRig() {
    server_->Stop();
    if (runner_.joinable()) runner_.join();
  }

  static ServeSettings Loopback() {
    ServeSettings settings;
    settings.listen = {"127.0.0.1", 0};
    return settings;
  }

  // Starts a session as the page does; afterwards Page() carries its cookie and token.
  void StartSession() {
    auto answer = client_->Get("/api/session");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    const std::string setCookie = answer->get_header_value("Set-Cookie");
    cookie_ = setCookie.substr(0, setCookie.find(';'));
    csrf_ = Json(answer->body)["csrfToken"].get<std::string>();
  }
  httplib::Headers Page() const {
    return {{"Cookie", cookie_}, {"X-Palvex-Csrf", csrf_}, {"Origin", "http://" + host_}};
  }

  httplib::Client& Client() { return *client_; }
  const std::string& Host() const { return host_; }
  // The last operation the printer ran, as GET /api/status reports it (null: none).
  picojson::value LastOperation() {
    auto answer = client_->Get("/api/status", Page());
    EXPECT_TRUE(answer && answer->status == 200);
    auto printers = Json(answer ? answer->body : "{}")["printers"];
    return printers.get<picojson::array>().at(0).get<picojson::object>().at("last");
  }

 private:
  std::unique_ptr<WebServer> server_;
  bool bound_ = false;
  std::thread runner_;
  std::unique_ptr<httplib::Client> client_;
  std::string host_, cookie_, csrf_;
};

std::string DensityOf(const std::string& body) {
  auto device = Json(body)["device"].get<picojson::object>();
  return device["Setting"].get<picojson::object>()["Density"].get<std::string>();
}

TEST(HttpApi, WriteAValueAndReadItBackFromThePrinter) {
  ServerRig rig;
  rig.StartSession();
  auto before = rig.Client().Get("/api/device", rig.Page());
  ASSERT_TRUE(before);
  ASSERT_EQ(before->status, 200) << before->body;
  EXPECT_EQ(DensityOf(before->body), "2");

  auto write = rig.Client().Post("/api/device", rig.Page(), R"({"Setting/Density":"7"})", "application/json");
  ASSERT_TRUE(write);
  ASSERT_EQ(write->status, 200) << write->body;
  auto written = Json(write->body);
  EXPECT_EQ(Number(written, "result"), PALVEX_SUCCESS);
  EXPECT_TRUE(written["accepted"].get<bool>());

  auto after = rig.Client().Get("/api/device", rig.Page());
  ASSERT_TRUE(after);
  EXPECT_EQ(DensityOf(after->body), "7") << "the printer keeps the change across requests";
}

TEST(HttpApi, ARefusedWriteAnswersTheResultCodeAndItsWords) {
  ServeSettings settings = ServerRig::Loopback();
  settings.simFaults.push_back({palvex::sim::Fault::Kind::Refuse, palvex::sim::CommandKind::DeviceInfoWrite});
  ServerRig rig(settings);
  rig.StartSession();
  auto write = rig.Client().Post("/api/device", rig.Page(), R"({"Setting/Density":"7"})", "application/json");
  ASSERT_TRUE(write);
  EXPECT_EQ(write->status, 409);
  auto body = Json(write->body);
  EXPECT_EQ(Number(body, "result"), PALVEX_ERROR_WRITE_REFUSED);
  EXPECT_EQ(body["words"].get<std::string>(), palvex_result_text(PALVEX_ERROR_WRITE_REFUSED));
  EXPECT_EQ(body["step"].get<std::string>(), "SetDeviceInfo");
  EXPECT_EQ(body.count("accepted"), 0u);
}

struct BadBodyCase {
  const char* name;
  const char* body;
};

class HttpApiBadBody : public ::testing::TestWithParam<BadBodyCase> {};

TEST_P(HttpApiBadBody, IsRefusedBeforeThePrinterIsAsked) {
  ServerRig rig;
  rig.StartSession();
  auto answer = rig.Client().Post("/api/device", rig.Page(), GetParam().body, "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 400);
  EXPECT_TRUE(Json(answer->body)["result"].is<picojson::null>());
  EXPECT_TRUE(rig.LastOperation().is<picojson::null>());
}

INSTANTIATE_TEST_SUITE_P(Bodies, HttpApiBadBody,
                         ::testing::Values(BadBodyCase{"NotJson", "Setting/Density=5"},
                                           BadBodyCase{"Array", R"(["Setting/Density"])"},
                                           BadBodyCase{"NumberValue", R"({"Setting/Density":5})"},
                                           BadBodyCase{"EmptyKey", R"({"":"5"})"},
                                           BadBodyCase{"NoChanges", "{}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpApi, StoreListReadAndDeleteABlock) {
  ServerRig rig;
  rig.StartSession();
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i % 256);  // zeros and high bytes too

  auto put = rig.Client().Put("/api/blocks/Logo/Header", rig.Page(), bytes, "application/octet-stream");
  ASSERT_TRUE(put);
  ASSERT_EQ(put->status, 200) << put->body;

  auto list = rig.Client().Get("/api/blocks", rig.Page());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->status, 200) << list->body;
  auto blocks = Json(list->body)["blocks"].get<picojson::object>()["Blocks"].get<picojson::array>();
  ASSERT_EQ(blocks.size(), 1u);
  auto block = blocks[0].get<picojson::object>();
  EXPECT_EQ(block["Name1"].get<std::string>(), "Logo");
  EXPECT_EQ(block["Name2"].get<std::string>(), "Header");
  EXPECT_EQ(Number(block, "Size"), 300);

  auto get = rig.Client().Get("/api/blocks/Logo/Header", rig.Page());
  ASSERT_TRUE(get);
  ASSERT_EQ(get->status, 200);
  EXPECT_EQ(get->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(get->body, bytes);

  auto removed = rig.Client().Delete("/api/blocks/Logo/Header", rig.Page());
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 200) << removed->body;
  auto again = rig.Client().Delete("/api/blocks/Logo/Header", rig.Page());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 409);
  EXPECT_EQ(Number(Json(again->body), "result"), PALVEX_ERROR_WRITE_REFUSED);
}

TEST(HttpApi, UploadsAreBoundedBySize) {
  ServeSettings settings = ServerRig::Loopback();
  settings.maxUpload = 64;
  ServerRig rig(settings);
  rig.StartSession();
  auto tooLarge = rig.Client().Put("/api/blocks/A/B", rig.Page(), std::string(65, 'x'), "application/octet-stream");
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
  EXPECT_EQ(Json(tooLarge->body)["error"].get<std::string>(), "too-large");
  EXPECT_TRUE(rig.LastOperation().is<picojson::null>());
  auto fits = rig.Client().Put("/api/blocks/A/B", rig.Page(), std::string(64, 'x'), "application/octet-stream");
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->status, 200) << fits->body;
}

TEST(HttpApi, BadBlockNamesAndPrintersAreRefused) {
  ServerRig rig;
  rig.StartSession();
  auto zero = rig.Client().Delete("/api/blocks/A%00x/B", rig.Page());
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->status, 400);
  auto printer = rig.Client().Get("/api/blocks?printer=1", rig.Page());
  ASSERT_TRUE(printer);
  EXPECT_EQ(printer->status, 404);
  EXPECT_TRUE(rig.LastOperation().is<picojson::null>());
}

TEST(HttpApi, ForeignRequestsDoNotReachThePrinter) {
  ServerRig rig;
  rig.StartSession();
  httplib::Headers crossOrigin = rig.Page();
  crossOrigin.erase("Origin");
  crossOrigin.emplace("Origin", "http://attacker.example");
  auto post = rig.Client().Post("/api/mode/in", crossOrigin, "", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 403);

  // What a form on another site can send: no anti-forgery header.
  auto form = rig.Client().Post("/api/mode/in", {{"Cookie", ""}}, "a=b", "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 403);

  httplib::Headers rebound = rig.Page();
  rebound.emplace("Host", "attacker.example:" + rig.Host().substr(rig.Host().find(':') + 1));
  auto rebinding = rig.Client().Get("/api/device", rebound);
  ASSERT_TRUE(rebinding);
  EXPECT_EQ(rebinding->status, 403);
  EXPECT_TRUE(rig.LastOperation().is<picojson::null>());

  auto own = rig.Client().Post("/api/mode/in", rig.Page(), "", "text/plain");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200) << own->body;
}

TEST(HttpApi, AnAccessTokenGuardsEveryRequestWhenSet) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  ServeSettings settings = ServerRig::Loopback();
  settings.accessToken = token;
  ServerRig rig(settings);
  auto page = rig.Client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 401);
  auto first = rig.Client().Get("/?token=" + token);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  const std::string cookie = first->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  auto withCookie = rig.Client().Get("/", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
  ASSERT_TRUE(withCookie);
  EXPECT_EQ(withCookie->status, 200);
  auto bearer = rig.Client().Get("/api/session", {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(bearer);
  EXPECT_EQ(bearer->status, 200);
}

TEST(HttpApi, BeyondLoopbackOnlyWithAnAccessToken) {
  ServeSettings settings;
  settings.listen = {"0.0.0.0", 0};
  WebServer server(settings);
  std::string error;
  EXPECT_FALSE(server.Bind(&error));
  EXPECT_NE(error.find("access token"), std::string::npos);
}

TEST(HttpApi, ThePageIsServedFromTheProgramWithItsSecurityHeaders) {
  ServerRig rig;
  auto page = rig.Client().Get("/");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page->body.find("<html"), std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
  auto missing = rig.Client().Get("/nothing.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

}  // namespace
}  // namespace palvex::serve
