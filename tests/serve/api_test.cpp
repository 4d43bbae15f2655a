// The HTTP API as a client sees it: a server on a free loopback port over the simulated
// printer, driven with an HTTP client. The printer and its engine run on a virtual clock
// (serve/virtual_sessions.h): the HTTP exchanges are real, the printer's waits are not.
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/serve/web_server.h"
#include "palvex/palvex.h"
#include "serve/server_rig.h"
#include "serve/virtual_sessions.h"

namespace palvex::serve {
namespace {

// Sends real HTTP requests to a server over a simulated printer and checks the status, headers and
// JSON it answers. Most tests build a rig, call StartSession and then send the headers from Page
// with each request; faults and limits go into the settings before the rig is built. A null
// LastOperation is the proof that a refused request never got as far as the printer, so it is read
// before any request that succeeds. Codes from the printer's engine come back in the body, beside
// the HTTP status. The tests at the end need no session, and two of them only try to bind a
// server.
std::string DensityOf(const std::string& body) {
  auto device = Json(body)["device"].get<picojson::object>();
  return device["Setting"].get<picojson::object>()["Density"].get<std::string>();
}

TEST(HttpApi, WriteAValueAndReadItBackFromThePrinter) {
  ServerRig rig;
  rig.StartSession();
  auto before = rig.Client().Get("/api/device", rig.Page());
  // The result is false when no answer arrived at all, and reading its status would then be
  // invalid. An ASSERT leaves the test at this point, which an EXPECT would not.
  ASSERT_TRUE(before);
  ASSERT_EQ(200, before->status) << before->body;
  // The simulated printer starts with density 2, so the 7 read at the end can only come from the
  // write.
  EXPECT_EQ("2", DensityOf(before->body));

  auto write = rig.Client().Post("/api/device", rig.Page(), R"({"Setting/Density":"7"})",
                                 "application/json");
  ASSERT_TRUE(write);
  ASSERT_EQ(200, write->status) << write->body;
  auto written = Json(write->body);
  // The body repeats the engine's own code, so a client need not infer it from the HTTP status.
  EXPECT_EQ(PALVEX_SUCCESS, Number(written, "result"));
  EXPECT_TRUE(written["accepted"].get<bool>());

  auto after = rig.Client().Get("/api/device", rig.Page());
  ASSERT_TRUE(after);
  EXPECT_EQ("7", DensityOf(after->body)) << "the printer keeps the change across requests";
}

TEST(HttpApi, ARefusedWriteAnswersTheResultCodeAndItsWords) {
  ServeSettings settings = ServerRig::Loopback();
  // The fault refuses only the write of the settings; it has to be in place before the rig is
  // built from these settings.
  settings.simFaults.push_back(
      {palvex::sim::Fault::Kind::Refuse, palvex::sim::CommandKind::DeviceInfoWrite});
  ServerRig rig(settings);
  rig.StartSession();
  auto write = rig.Client().Post("/api/device", rig.Page(), R"({"Setting/Density":"7"})",
                                 "application/json");
  ASSERT_TRUE(write);
  // The request itself was well formed and the printer turned it down, so the answer is a conflict
  // and not a 400.
  EXPECT_EQ(409, write->status);
  auto body = Json(write->body);
  EXPECT_EQ(PALVEX_ERROR_WRITE_REFUSED, Number(body, "result"));
  EXPECT_EQ(body["words"].get<std::string>(), palvex_result_text(PALVEX_ERROR_WRITE_REFUSED));
  EXPECT_EQ("PALVEX_ERROR_WRITE_REFUSED", body["name"].get<std::string>());
  // The step names the engine call that failed, and the message puts the same step in words.
  EXPECT_EQ("SetDeviceInfo", body["step"].get<std::string>());
  EXPECT_EQ("writing the changes to the printer (SetDeviceInfo)",
            body["message"].get<std::string>());
  // The member must be absent, not false, so a client can tell by its presence that a write was
  // completed.
  EXPECT_EQ(0u, body.count("accepted"));
}

// A printer that refuses to leave its setting mode: the work done is answered as done,
// with the warning in the body, and in a header beside the bytes of a block read.
TEST(HttpApi, APrinterLeftInItsSettingModeIsToldBesideTheWorkDone) {
  ServeSettings settings = ServerRig::Loopback();
  // Leaving the setting mode fails each time it is tried, while the work done inside the mode
  // succeeds.
  settings.simFaults.push_back(
      {palvex::sim::Fault::Kind::Refuse, palvex::sim::CommandKind::ModeOut});
  ServerRig rig(settings);
  rig.StartSession();
  auto put = rig.Client().Put("/api/blocks/A/B", rig.Page(), "xyz", "application/octet-stream");
  ASSERT_TRUE(put);
  EXPECT_EQ(200, put->status) << put->body;
  auto left = Json(put->body)["leftInSettingMode"];
  // A missing member would read as null, so the type is checked before the object is taken out.
  ASSERT_TRUE(left.is<picojson::object>()) << put->body;
  EXPECT_EQ(PALVEX_ERROR_MODE_REFUSED, Number(left.get<picojson::object>(), "result"));

  auto get = rig.Client().Get("/api/blocks/A/B", rig.Page());
  ASSERT_TRUE(get);
  EXPECT_EQ(200, get->status);
  // The body must be exactly the three stored bytes, with no warning mixed in; the header carries
  // that as JSON of its own.
  EXPECT_EQ("xyz", get->body);
  auto header = Json(get->get_header_value("X-Palvex-Left-In-Setting-Mode"));
  EXPECT_EQ("PALVEX_ERROR_MODE_REFUSED", header["name"].get<std::string>());
}

// The page's mode switch reaches the printer's session: without it a printer that
// refuses the setting mode still lists its blocks.
TEST(HttpApi, TheModeSwitchSettingReachesThePrinter) {
  // Both rounds use the same fault, so the switch is the only difference between a refusal and a
  // list.
  for (const bool modeSwitch : {true, false}) {
    SCOPED_TRACE(modeSwitch ? "mode switch" : "no mode switch");
    ServeSettings settings = ServerRig::Loopback();
    settings.modeSwitch = modeSwitch;
    settings.simFaults.push_back(
        {palvex::sim::Fault::Kind::Refuse, palvex::sim::CommandKind::ModeIn});
    ServerRig rig(settings);
    rig.StartSession();
    auto list = rig.Client().Get("/api/blocks", rig.Page());
    ASSERT_TRUE(list);
    if (modeSwitch) {
      EXPECT_EQ(409, list->status) << list->body;
      // The step shows that the request failed on entering the mode, before any block was listed.
      EXPECT_EQ("ModeIn", Json(list->body)["step"].get<std::string>());
    } else {
      EXPECT_EQ(200, list->status) << list->body;
    }
  }
}

struct BadBodyCase {
  const char* name;
  const char* body;
};

// Every body here has to be rejected while it is parsed, before the engine is involved.
class HttpApiBadBody : public ::testing::TestWithParam<BadBodyCase> {};

TEST_P(HttpApiBadBody, IsRefusedBeforeThePrinterIsAsked) {
  ServerRig rig;
  rig.StartSession();
  auto answer = rig.Client().Post("/api/device", rig.Page(), GetParam().body, "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(400, answer->status);
  // A null result says that there is no engine code to report, unlike the refused write above,
  // which has one.
  EXPECT_TRUE(Json(answer->body)["result"].is<picojson::null>());
  EXPECT_TRUE(rig.LastOperation().is<picojson::null>());
}

// The array and the number are valid JSON of the wrong shape. Trailing is a complete object
// followed by one more character, which a parser that stops at the closing brace would accept. An
// empty object is refused as well, because it asks for no change.
INSTANTIATE_TEST_SUITE_P(Bodies, HttpApiBadBody,
                         ::testing::Values(BadBodyCase{"NotJson", "Setting/Density=5"},
                                           BadBodyCase{"Array", R"(["Setting/Density"])"},
                                           BadBodyCase{"NumberValue", R"({"Setting/Density":5})"},
                                           BadBodyCase{"EmptyKey", R"({"":"5"})"},
                                           BadBodyCase{"NoChanges", "{}"},
                                           BadBodyCase{"Trailing", R"({"Setting/Density":"5"}x)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpApi, StoreListReadAndDeleteABlock) {
  ServerRig rig;
  rig.StartSession();
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i % 256);  // zeros and high bytes too

  auto put =
      rig.Client().Put("/api/blocks/Logo/Header", rig.Page(), bytes, "application/octet-stream");
  ASSERT_TRUE(put);
  ASSERT_EQ(200, put->status) << put->body;

  auto list = rig.Client().Get("/api/blocks", rig.Page());
  ASSERT_TRUE(list);
  ASSERT_EQ(200, list->status) << list->body;
  // The array sits two levels down: the answer's blocks member is an object, and its Blocks member
  // is the list.
  auto blocks = Json(list->body)["blocks"].get<picojson::object>()["Blocks"].get<picojson::array>();
  // This ends the test on a wrong count, because the next line reads the first element.
  ASSERT_EQ(1u, blocks.size());
  auto block = blocks[0].get<picojson::object>();
  EXPECT_EQ("Logo", block["Name1"].get<std::string>());
  EXPECT_EQ("Header", block["Name2"].get<std::string>());
  EXPECT_EQ(300, Number(block, "Size"));

  auto get = rig.Client().Get("/api/blocks/Logo/Header", rig.Page());
  ASSERT_TRUE(get);
  ASSERT_EQ(200, get->status);
  EXPECT_EQ("application/octet-stream", get->get_header_value("Content-Type"));
  // Strings are compared over their full length, so the zero at the start does not end the
  // comparison early.
  EXPECT_EQ(bytes, get->body);

  auto removed = rig.Client().Delete("/api/blocks/Logo/Header", rig.Page());
  ASSERT_TRUE(removed);
  EXPECT_EQ(200, removed->status) << removed->body;
  // Deleting the same block twice is not quietly accepted: the printer refuses the second request,
  // and the client gets 409 with the engine's code rather than a 404.
  auto again = rig.Client().Delete("/api/blocks/Logo/Header", rig.Page());
  ASSERT_TRUE(again);
  EXPECT_EQ(409, again->status);
  EXPECT_EQ(PALVEX_ERROR_WRITE_REFUSED, Number(Json(again->body), "result"));
}

// A printer whose strings hold bytes that are not UTF-8, in its device document and in the
// names of its blocks: the answers are valid UTF-8 JSON with U+FFFD in their place, and say
// so in their Content-Type; the block's bytes come back as they are.
TEST(HttpApi, AnswersAreValidUtf8WhateverThePrinterSends) {
  ServeSettings settings = ServerRig::Loopback();
  // Replaces the way sessions are made, so that the simulated printer reports a document with
  // broken strings. In Name, FF can never occur in UTF-8, and ED A0 80 would encode a surrogate,
  // which UTF-8 forbids. Rev ends after two bytes of a three-byte character.
  settings.sessions = [](const tasks::SessionOptions& options, const std::vector<SimFault>& faults,
                         tasks::Outcome* failure) {
    return VirtualSessionWith("{\"Name\":\"a\xFF\xED\xA0\x80z\",\"Rev\":\"\xE2\x82\"}", options,
                              faults, failure);
  };
  ServerRig rig(settings);
  rig.StartSession();
  // The UTF-8 form of U+FFFD, the replacement character.
  const std::string r = "\xEF\xBF\xBD";
  auto device = rig.Client().Get("/api/device", rig.Page());
  ASSERT_TRUE(device);
  ASSERT_EQ(200, device->status) << device->body;
  EXPECT_EQ("application/json; charset=utf-8", device->get_header_value("Content-Type"));
  // Name gets four replacements, one for FF and one for each of the three surrogate bytes. The two
  // bytes in Rev are the valid start of one character, so together they get only one.
  EXPECT_NE(std::string::npos,
            device->body.find("{\"Name\":\"a" + r + r + r + r + "z\",\"Rev\":\"" + r + "\"}"))
      << device->body;

  // The name is sent percent-encoded and decodes to the bytes C0 AF, which are not valid UTF-8;
  // the same two bytes are the content.
  auto put =
      rig.Client().Put("/api/blocks/%C0%AF/B", rig.Page(), "\xC0\xAF", "application/octet-stream");
  ASSERT_TRUE(put);
  ASSERT_EQ(200, put->status) << put->body;
  auto list = rig.Client().Get("/api/blocks", rig.Page());
  ASSERT_TRUE(list);
  ASSERT_EQ(200, list->status) << list->body;
  // Neither byte can begin a character, so the listed name shows two replacements.
  EXPECT_NE(std::string::npos, list->body.find("\"Name1\":\"" + r + r + "\"")) << list->body;
  // The original bytes still find the block: the replacement affects the JSON text, not the name
  // under which the block is stored.
  auto get = rig.Client().Get("/api/blocks/%C0%AF/B", rig.Page());
  ASSERT_TRUE(get);
  EXPECT_EQ("\xC0\xAF", get->body);
}

TEST(HttpApi, UploadsAreBoundedBySize) {
  ServeSettings settings = ServerRig::Loopback();
  // The limit is inclusive: 65 bytes are refused and 64 are stored.
  settings.maxUpload = 64;
  ServerRig rig(settings);
  rig.StartSession();
  auto tooLarge = rig.Client().Put("/api/blocks/A/B", rig.Page(), std::string(65, 'x'),
                                   "application/octet-stream");
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(413, tooLarge->status);
  EXPECT_EQ("too-large", Json(tooLarge->body)["error"].get<std::string>());
  // Read before the second upload, which does reach the printer and would leave an operation
  // behind.
  EXPECT_TRUE(rig.LastOperation().is<picojson::null>());
  auto fits = rig.Client().Put("/api/blocks/A/B", rig.Page(), std::string(64, 'x'),
                               "application/octet-stream");
  ASSERT_TRUE(fits);
  EXPECT_EQ(200, fits->status) << fits->body;
}

TEST(HttpApi, BadBlockNamesAndPrintersAreRefused) {
  ServerRig rig;
  rig.StartSession();
  // The %00 decodes to a zero byte inside the name. Treated as a C string, the name would end
  // there and the request would mean block A instead.
  auto zero = rig.Client().Delete("/api/blocks/A%00x/B", rig.Page());
  ASSERT_TRUE(zero);
  EXPECT_EQ(400, zero->status);
  // Printers are counted from 0 and the rig has one, so number 1 does not exist.
  auto printer = rig.Client().Get("/api/blocks?printer=1", rig.Page());
  ASSERT_TRUE(printer);
  EXPECT_EQ(404, printer->status);
  EXPECT_TRUE(rig.LastOperation().is<picojson::null>());
}

// Without an access token, as --no-token runs: the session's guards alone.
TEST(HttpApi, ForeignRequestsDoNotReachThePrinter) {
  ServerRig rig(ServerRig::NoToken());
  rig.StartSession();
  httplib::Headers crossOrigin = rig.Page();
  // The headers are a multimap, so adding a second Origin would leave the old one in place; it has
  // to be erased first.
  crossOrigin.erase("Origin");
  crossOrigin.emplace("Origin", "http://attacker.example");
  auto post = rig.Client().Post("/api/mode/in", crossOrigin, "", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(403, post->status);

  // What a form on another site can send: no anti-forgery header.
  auto form = rig.Client().Post("/api/mode/in", {{"Cookie", ""}}, "a=b",
                                "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(403, form->status);

  httplib::Headers rebound = rig.Page();
  // The port is cut from the rig's own host and kept, so only the name is wrong.
  rebound.emplace("Host", "attacker.example:" + rig.Host().substr(rig.Host().find(':') + 1));
  auto rebinding = rig.Client().Get("/api/device", rebound);
  ASSERT_TRUE(rebinding);
  EXPECT_EQ(403, rebinding->status);
  // All three refusals are covered by this one check, which must come before the valid request
  // below.
  EXPECT_TRUE(rig.LastOperation().is<picojson::null>());

  auto own = rig.Client().Post("/api/mode/in", rig.Page(), "", "text/plain");
  ASSERT_TRUE(own);
  EXPECT_EQ(200, own->status) << own->body;
}

TEST(HttpApi, TheAccessTokenGuardsEveryApiCallAndIsNeverACookie) {
  ServerRig rig;
  const httplib::Headers bearer = rig.Bearer();
  // The page's files are open without a token. The second path carries one in its query, and the
  // answer must not turn it into a cookie.
  for (const char* path : {"/", "/?token=0123456789abcdef0123", "/app.js"}) {
    auto file = rig.Client().Get(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(200, file->status) << path;
    EXPECT_FALSE(file->has_header("Set-Cookie")) << path;
  }
  auto without = rig.Client().Get("/api/session");
  ASSERT_TRUE(without);
  EXPECT_EQ(401, without->status);
  EXPECT_EQ("unauthorized", Json(without->body)["error"].get<std::string>());
  // The access token alone is enough to be given a session.
  auto session = rig.Client().Get("/api/session", bearer);
  ASSERT_TRUE(session);
  EXPECT_EQ(200, session->status);
  const std::string cookie = session->get_header_value("Set-Cookie");
  EXPECT_EQ(0u, cookie.find("palvex_session_")) << cookie;
  // The cookie identifies the session and must not contain the access token.
  EXPECT_EQ(std::string::npos, cookie.find(ServerRig::kToken)) << cookie;

  rig.StartSession();
  httplib::Headers noBearer = rig.Page();
  // The session and the anti-forgery token stay valid, so the 401 that follows is due to the
  // missing bearer header alone.
  noBearer.erase("Authorization");
  auto device = rig.Client().Get("/api/device", noBearer);
  ASSERT_TRUE(device);
  EXPECT_EQ(401, device->status);
  // Now the right token is sent, but as a cookie, and the answer must stay 401.
  noBearer.emplace("Cookie", std::string("palvex_access_") + "=" + ServerRig::kToken);
  device = rig.Client().Get("/api/device", noBearer);
  ASSERT_TRUE(device);
  EXPECT_EQ(401, device->status);
  EXPECT_TRUE(rig.LastOperation().is<picojson::null>());
  // The full set of page headers passes, which shows that the refusals above were not caused by
  // the session.
  device = rig.Client().Get("/api/device", rig.Page());
  ASSERT_TRUE(device);
  EXPECT_EQ(200, device->status) << device->body;
}

// 70 session requests from another site's page, then 70 from a client that is not a
// browser: the first get none, the second are limited, and the page's session stays.
TEST(HttpApi, ASessionFloodLeavesThePagesSession) {
  ServerRig rig(ServerRig::NoToken());
  // The page gets its session before the flood, and the request at the end relies on it.
  rig.StartSession();
  for (int i = 0; i < 70; ++i) {
    auto answer = rig.Client().Get("/api/session", {{"Sec-Fetch-Site", "cross-site"}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(403, answer->status) << i;
  }
  // The test does not fix the number at which the limit starts; it asks that some of the 70
  // requests are refused and the others are answered normally.
  int limited = 0;
  for (int i = 0; i < 70; ++i) {
    auto answer = rig.Client().Get("/api/session");
    ASSERT_TRUE(answer);
    if (answer->status == 429) {
      ++limited;
      EXPECT_EQ("too-many-sessions", Json(answer->body)["error"].get<std::string>());
      EXPECT_EQ("60", answer->get_header_value("Retry-After"));
    } else {
      EXPECT_EQ(200, answer->status);
    }
  }
  EXPECT_GT(limited, 0) << "new sessions from one address are limited";
  // Sent with the session from before the flood, which must not have been pushed out by the new
  // ones.
  auto status = rig.Client().Get("/api/status", rig.Page());
  ASSERT_TRUE(status);
  EXPECT_EQ(200, status->status) << status->body;
}

// A scraper sends the access token and nothing else; what it reads was recorded by the
// printer's worker, so a scrape never waits for the printer.
TEST(HttpApi, MetricsAnswerAScraperWithTheAccessTokenAlone) {
  ServerRig rig;
  auto closed = rig.Client().Get("/metrics");
  ASSERT_TRUE(closed);
  EXPECT_EQ(401, closed->status);
  auto before = rig.Client().Get("/metrics", rig.Bearer());
  ASSERT_TRUE(before);
  ASSERT_EQ(200, before->status);
  EXPECT_EQ("text/plain; version=0.0.4; charset=utf-8", before->get_header_value("Content-Type"));
  // The line breaks on both sides tie the match to one whole line, so a longer name or another
  // value cannot pass. Nothing has asked the printer yet, hence the 0.
  EXPECT_NE(std::string::npos,
            before->body.find("\npalvex_printer_reachable{printer=\"0\",uri=\"sim\"} 0\n"));

  rig.StartSession();
  auto read = rig.Client().Get("/api/device", rig.Page());
  // This one read makes the printer reachable and is the single Load counted below.
  ASSERT_TRUE(read && read->status == 200);
  auto after = rig.Client().Get("/metrics", rig.Bearer());
  ASSERT_TRUE(after && after->status == 200);
  EXPECT_NE(std::string::npos,
            after->body.find("\npalvex_printer_reachable{printer=\"0\",uri=\"sim\"} 1\n"));
  EXPECT_NE(std::string::npos,
            after->body.find("\npalvex_operation_duration_seconds_count{printer=\"0\",uri=\"sim\","
                             "operation=\"Load\",result=\"PALVEX_SUCCESS\"} 1\n"))
      << after->body;
  auto status = rig.Client().Get("/api/status", rig.Page());
  ASSERT_TRUE(status && status->status == 200);
  auto printer =
      Json(status->body)["printers"].get<picojson::array>().at(0).get<picojson::object>();
  EXPECT_TRUE(printer["reachable"].get<bool>());
  // Reading the device document counts as contact but tells nothing about the paper, so its age is
  // null while the age of the last contact is a number.
  EXPECT_EQ("unknown", printer["paper"].get<std::string>()) << "no look has been made";
  EXPECT_TRUE(printer["paperAgoMs"].is<picojson::null>());
  EXPECT_TRUE(printer["lastContactAgoMs"].is<double>());
}

TEST(HttpApi, BeyondLoopbackOnlyWithAnAccessToken) {
  ServeSettings settings;
  // Listens on all addresses with no access token set, so Bind has to fail and name the missing
  // token in its error.
  settings.listen = {"0.0.0.0", 0};
  WebServer server(settings);
  std::string error;
  EXPECT_FALSE(server.Bind(&error));
  EXPECT_NE(std::string::npos, error.find("access token"));
}

TEST(HttpApi, AnUnfitAccessTokenIsRefused) {
  // Neither token is short: the first repeats a single character, and the second contains
  // separators of a cookie's attributes.
  for (const char* token : {"aaaaaaaaaaaaaaaaaaaaaaaa", "x;Max-Age=0;Path=/abcdefgh"}) {
    ServeSettings settings = ServerRig::Loopback();
    settings.accessToken = token;
    WebServer server(settings);
    std::string error;
    EXPECT_FALSE(server.Bind(&error)) << token;
    EXPECT_NE(std::string::npos, error.find("access token")) << error;
  }
}

TEST(HttpApi, ThePageIsServedFromTheProgramWithItsSecurityHeaders) {
  ServerRig rig;
  // Requested without a session or a token, as a browser does when it first opens the address.
  auto page = rig.Client().Get("/");
  ASSERT_TRUE(page);
  ASSERT_EQ(200, page->status);
  EXPECT_NE(std::string::npos, page->get_header_value("Content-Type").find("text/html"));
  EXPECT_NE(std::string::npos, page->body.find("<html"));
  EXPECT_NE(std::string::npos,
            page->get_header_value("Content-Security-Policy").find("default-src 'none'"));
  EXPECT_EQ("DENY", page->get_header_value("X-Frame-Options"));
  // An unknown path gets a 404 and not the start page in its place.
  auto missing = rig.Client().Get("/nothing.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(404, missing->status);
}

}  // namespace
}  // namespace palvex::serve
