// A web server on a free loopback port over simulated printers on a virtual clock, and an
// HTTP client that calls it as the page does (access token, session cookie, anti-forgery
// token, origin).
#ifndef PALVEX_TESTS_SERVE_SERVER_RIG_H
#define PALVEX_TESTS_SERVE_SERVER_RIG_H

#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>

#include <memory>
#include <string>
#include <thread>

#include "cli/serve/web_server.h"
#include "serve/virtual_sessions.h"

namespace palvex::serve {

inline picojson::object Json(const std::string& text) {
  picojson::value value;
  const std::string error = picojson::parse(value, text);
  EXPECT_TRUE(error.empty()) << error << " in " << text;
  return value.is<picojson::object>() ? value.get<picojson::object>() : picojson::object{};
}

inline double Number(const picojson::object& object, const std::string& key) {
  const auto member = object.find(key);
  return member != object.end() && member->second.is<double>() ? member->second.get<double>() : 0;
}

class ServerRig {
 public:
  explicit ServerRig(ServeSettings settings = Loopback())
      : server(std::make_unique<WebServer>(settings)), token(settings.accessToken) {
    std::string error;
    bound = server->Bind(&error);
    EXPECT_TRUE(bound) << error;
    if (!bound) return;
    runner = std::thread([this] { server->Run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    client->set_read_timeout(30, 0);
    host = "127.0.0.1:" + std::to_string(server->Port());
  }
  ~ServerRig() {
    server->Stop();
    if (runner.joinable()) runner.join();
  }

  // On loopback with an access token, as palvex serve runs by default.
  static ServeSettings Loopback() {
    ServeSettings settings;
    settings.statusInterval = std::chrono::milliseconds(0);  // no looks unless a test asks
    settings.listen = {"127.0.0.1", 0};
    settings.accessToken = kToken;
    settings.sessions = VirtualSession;
    return settings;
  }
  static ServeSettings NoToken() {
    ServeSettings settings = Loopback();
    settings.accessToken.clear();
    return settings;
  }
  static constexpr const char* kToken = "0123456789abcdef0123";

  httplib::Headers Bearer() const {
    if (token.empty()) return {};
    return {{"Authorization", "Bearer " + token}};
  }

  // Starts a session as the page does; afterwards Page() carries its cookie and tokens.
  void StartSession() {
    auto answer = client->Get("/api/session", Bearer());
    ASSERT_TRUE(answer);
    ASSERT_EQ(200, answer->status);
    const std::string setCookie = answer->get_header_value("Set-Cookie");
    cookie = setCookie.substr(0, setCookie.find(';'));
    csrf = Json(answer->body)["csrfToken"].get<std::string>();
  }
  httplib::Headers Page() const {
    httplib::Headers headers = Bearer();
    headers.insert({{"Cookie", cookie}, {"X-Palvex-Csrf", csrf}, {"Origin", "http://" + host}});
    return headers;
  }

  httplib::Client& Client() { return *client; }
  const std::string& Host() const { return host; }
  // The last operation the printer ran, as GET /api/status reports it (null: none).
  picojson::value LastOperation() {
    auto answer = client->Get("/api/status", Page());
    EXPECT_TRUE(answer && answer->status == 200);
    auto printers = Json(answer ? answer->body : "{}")["printers"];
    return printers.get<picojson::array>().at(0).get<picojson::object>().at("last");
  }

 private:
  std::unique_ptr<WebServer> server;
  bool bound = false;
  std::thread runner;
  std::unique_ptr<httplib::Client> client;
  std::string token, host, cookie, csrf;
};

}  // namespace palvex::serve

#endif  // PALVEX_TESTS_SERVE_SERVER_RIG_H
