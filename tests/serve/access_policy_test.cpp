// The access checks of the web server, decided on request facts alone.
#include "cli/serve/access_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace palvex::serve {
namespace {

// Checks which requests the access policy lets through, with no server or socket involved. A rig
// builds a session table, a policy over it and one session, and produces the facts of a valid page
// request. The tests then alter those facts, often one at a time, and compare the status the
// policy answers. Refusals are 401 when the access token is lacking or wrong, and 403 for a wrong
// host, origin, session or anti-forgery token. The port constant must agree with the 8080 written
// out in the hosts and origins.
constexpr int kPort = 8080;

// Holds everything a policy needs for one test; an empty token means that no access token is asked
// for.
struct PolicyRig {
  explicit PolicyRig(const std::string& host, std::string token = "")
      : policy({host, kPort}, kPort, std::move(token), sessions),
        session(*sessions.Create("127.0.0.1")) {}

  // A request as the page itself sends it: right Host, session cookie and token.
  RequestFacts FromPage(const std::string& method, const std::string& path) const {
    // Fills in what the policy expects, so a test that changes one fact knows what caused a
    // refusal. The foreign cookie in front makes the policy search for its own by name.
    RequestFacts facts;
    facts.method = method;
    facts.path = path;
    facts.host = "127.0.0.1:8080";
    facts.cookies = "other=1; " + policy.SessionCookie() + "=" + session.id;
    facts.csrf = session.csrfToken;
    // A GET carries neither header here, so the tests also cover requests that pass without an
    // origin.
    if (method != "GET") {
      facts.origin = "http://127.0.0.1:8080";
      facts.fetchSite = "same-origin";
    }
    return facts;
  }

  // Members are built in the order of their declaration, and both the policy and the session are
  // made from this table, so it must stay first.
  SessionTable sessions;
  AccessPolicy policy;
  Session session;
};

struct HostCase {
  const char* name;
  const char* listen;
  const char* host;
  bool allowed;
};

// Each row becomes its own test, named by its first field, so the names must be unique and made of
// letters and digits.
class HostCheck : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostCheck, OnlyTheListenAddressWithItsPort) {
  PolicyRig rig(GetParam().listen);
  EXPECT_EQ(GetParam().allowed, rig.policy.HostAllowed(GetParam().host));
}

// The port must match exactly, and names are compared without regard to case. The text ::1:8080 is
// itself a valid IPv6 address, so only brackets can set the port apart. A wildcard listener
// accepts any literal address in the table but no name, since a foreign name can be made to
// resolve to this machine.
INSTANTIATE_TEST_SUITE_P(
    Hosts, HostCheck,
    ::testing::Values(HostCase{"Loopback", "127.0.0.1", "127.0.0.1:8080", true},
                      HostCase{"LocalhostOnLoopback", "127.0.0.1", "localhost:8080", true},
                      HostCase{"UpperCaseName", "127.0.0.1", "LOCALHOST:8080", true},
                      HostCase{"WrongPort", "127.0.0.1", "127.0.0.1:8081", false},
                      HostCase{"NoPort", "127.0.0.1", "127.0.0.1", false},
                      HostCase{"ReboundName", "127.0.0.1", "attacker.example:8080", false},
                      HostCase{"OtherLoopbackAddress", "127.0.0.1", "127.0.0.2:8080", false},
                      HostCase{"Empty", "127.0.0.1", "", false},
                      HostCase{"BadPort", "127.0.0.1", "127.0.0.1:80x", false},
                      HostCase{"Ipv6Loopback", "::1", "[::1]:8080", true},
                      HostCase{"Ipv6Unbracketed", "::1", "::1:8080", false},
                      HostCase{"GivenAddress", "192.168.1.5", "192.168.1.5:8080", true},
                      HostCase{"LocalhostOffLoopback", "192.168.1.5", "localhost:8080", false},
                      HostCase{"WildcardTakesAddresses", "0.0.0.0", "10.1.2.3:8080", true},
                      HostCase{"WildcardRefusesNames", "0.0.0.0", "printer.example:8080", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccessPolicy, PageRequestsPass) {
  PolicyRig rig("127.0.0.1");
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
    EXPECT_TRUE(rig.policy.Check(rig.FromPage(method, "/api/blocks/A/B")).Allowed()) << method;
  }
}

struct ForgeryCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*forge)(RequestFacts&);
  int status;
};

class Forgery : public ::testing::TestWithParam<ForgeryCase> {};

TEST_P(Forgery, IsRefused) {
  PolicyRig rig("127.0.0.1");
  // Starts from a POST that would pass, so the single change made next is the only reason for the
  // refusal.
  RequestFacts facts = rig.FromPage("POST", "/api/device");
  GetParam().forge(facts);
  EXPECT_EQ(GetParam().status, rig.policy.Check(facts).status);
}

// WrongCsrf flips one bit of the last character, which keeps the length and all the rest equal.
// Browsers send the word null as the origin of opaque pages, so it must not count as a missing
// header. Another port of the same host is still same-site, which is why that value is refused
// too.
INSTANTIATE_TEST_SUITE_P(
    Requests, Forgery,
    ::testing::Values(
        ForgeryCase{"OtherOrigin", [](RequestFacts& f) { f.origin = "http://attacker.example"; },
                    403},
        ForgeryCase{"OtherPortOrigin", [](RequestFacts& f) { f.origin = "http://127.0.0.1:9999"; },
                    403},
        ForgeryCase{"NullOrigin", [](RequestFacts& f) { f.origin = "null"; }, 403},
        ForgeryCase{"CrossSite", [](RequestFacts& f) { f.fetchSite = "cross-site"; }, 403},
        ForgeryCase{"SameSiteOtherOrigin", [](RequestFacts& f) { f.fetchSite = "same-site"; }, 403},
        ForgeryCase{"NoCsrfHeader", [](RequestFacts& f) { f.csrf.clear(); }, 403},
        ForgeryCase{"WrongCsrf", [](RequestFacts& f) { f.csrf.back() ^= 1; }, 403},
        ForgeryCase{"NoSessionCookie", [](RequestFacts& f) { f.cookies = "other=1"; }, 403},
        ForgeryCase{"RebindingHost", [](RequestFacts& f) { f.host = "attacker.example:8080"; },
                    403}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccessPolicy, ReadsOfThePrinterNeedTheAntiForgeryTokenToo) {
  // A GET can still make the printer work (and switch its mode): an image tag on another
  // site must not start that.
  PolicyRig rig("127.0.0.1");
  // The same facts, without the anti-forgery token, are tried on three paths; only the path
  // decides. The session path has to pass because a page obtains its token there.
  RequestFacts facts = rig.FromPage("GET", "/api/device");
  facts.csrf.clear();
  EXPECT_EQ(403, rig.policy.Check(facts).status);
  facts.path = "/api/session";
  EXPECT_TRUE(rig.policy.Check(facts).Allowed());
  facts.path = "/app.js";
  EXPECT_TRUE(rig.policy.Check(facts).Allowed());
}

TEST(AccessPolicy, ClientsWithoutOriginPassWithTheToken) {
  PolicyRig rig("127.0.0.1");
  RequestFacts facts = rig.FromPage("DELETE", "/api/blocks/A/B");
  // Clients other than browsers send neither header, so their absence alone must not refuse a
  // request that has a valid session and token.
  facts.origin.clear();
  facts.fetchSite.clear();
  EXPECT_TRUE(rig.policy.Check(facts).Allowed());
}

// The token is a bearer header only: a cookie would reach every port of the host, and
// a query would be kept in the browser's history.
TEST(AccessPolicy, TheAccessTokenGuardsEveryApiCallAsABearerHeader) {
  const std::string token = "0123456789abcdefABCDEF";
  PolicyRig rig("127.0.0.1", token);
  for (const char* path : {"/api/session", "/api/device"}) {
    SCOPED_TRACE(path);
    RequestFacts facts = rig.FromPage("GET", path);
    // The request has a valid session and anti-forgery token, yet the answer is 401 and not 200 or
    // 403: neither replaces the access token.
    EXPECT_EQ(401, rig.policy.Check(facts).status);
    facts.authorization = "Bearer " + token;
    EXPECT_TRUE(rig.policy.Check(facts).Allowed());
    // One character missing and then one too many show that the whole token is compared, not a
    // prefix of it.
    facts.authorization = "Bearer " + token.substr(1);
    EXPECT_EQ(401, rig.policy.Check(facts).status);
    facts.authorization = "Bearer " + token + "x";
    EXPECT_EQ(401, rig.policy.Check(facts).status);
    facts.authorization.clear();
    // The header is cleared first, so the right token is present in the cookies alone.
    facts.cookies += "; palvex_access_8080=" + token + "; token=" + token;
    EXPECT_EQ(401, rig.policy.Check(facts).status);
  }
  // The page's files hold no data; the page takes the token from its own address.
  for (const char* path : {"/", "/app.js"}) {
    EXPECT_TRUE(rig.policy.Check(rig.FromPage("GET", path)).Allowed()) << path;
  }
}

// A scraper holds no session and no anti-forgery token: the metrics ask for the access
// token alone, and stay closed without it.
TEST(AccessPolicy, MetricsNeedTheAccessTokenAndNoSession) {
  const std::string token = "0123456789abcdefABCDEF";
  PolicyRig rig("127.0.0.1", token);
  // Built by hand rather than by FromPage, which would add a session.
  RequestFacts scrape;
  scrape.method = "GET";
  scrape.path = "/metrics";
  scrape.host = "127.0.0.1:8080";
  EXPECT_EQ(401, rig.policy.Check(scrape).status);
  scrape.authorization = "Bearer " + token.substr(1);
  EXPECT_EQ(401, rig.policy.Check(scrape).status);
  scrape.authorization = "Bearer " + token;
  EXPECT_TRUE(rig.policy.Check(scrape).Allowed());
  // The token is still the right one, so this shows that it does not replace the host check.
  scrape.host = "attacker.example:8080";
  EXPECT_EQ(403, rig.policy.Check(scrape).status);
  // The API's own calls still need the session, with the token as well.
  RequestFacts api = scrape;
  // The copy took over the refused host, which is put right here so that only the missing session
  // can cause the 403.
  api.host = "127.0.0.1:8080";
  api.path = "/api/status";
  EXPECT_EQ(403, rig.policy.Check(api).status);
}

struct SessionStartCase {
  const char* name;
  const char* fetchSite;
  const char* origin;
  // Zero is the status of a request that is let through.
  int status;
};

class SessionStart : public ::testing::TestWithParam<SessionStartCase> {};

// Another site's page that asks for sessions gets none, so it cannot crowd out the page's.
TEST_P(SessionStart, OnlyForThePageItselfOrClientsThatAreNotBrowsers) {
  PolicyRig rig("127.0.0.1");
  // The cookie and the token are cleared because a client asking for its first session has neither
  // yet.
  RequestFacts facts = rig.FromPage("GET", "/api/session");
  facts.cookies.clear();
  facts.csrf.clear();
  facts.fetchSite = GetParam().fetchSite;
  facts.origin = GetParam().origin;
  EXPECT_EQ(GetParam().status, rig.policy.Check(facts).status);
}

// An empty field stands for a header that was not sent. Either header alone is enough to refuse a
// request, and a typed address, which browsers mark as none, is accepted.
INSTANTIATE_TEST_SUITE_P(
    Sites, SessionStart,
    ::testing::Values(SessionStartCase{"NotABrowser", "", "", 0},
                      SessionStartCase{"SameOrigin", "same-origin", "", 0},
                      SessionStartCase{"TypedAddress", "none", "", 0},
                      SessionStartCase{"OwnOrigin", "", "http://127.0.0.1:8080", 0},
                      SessionStartCase{"CrossSite", "cross-site", "", 403},
                      SessionStartCase{"OtherPortOfTheHost", "same-site", "", 403},
                      SessionStartCase{"OtherOrigin", "", "http://127.0.0.1:9999", 403},
                      SessionStartCase{"NullOrigin", "", "null", 403}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CookieValue, FindsTheNamedCookieOnly) {
  // The name must match as a whole. The wanted name is the end of xpalvex_session_1 and the
  // beginning of palvex_session_10, so a plain text search would wrongly find both.
  EXPECT_EQ("xyz", AccessPolicy::CookieValue("a=1; palvex_session_1=xyz; b=2", "palvex_session_1"));
  EXPECT_EQ("", AccessPolicy::CookieValue("xpalvex_session_1=bad", "palvex_session_1"));
  EXPECT_EQ("", AccessPolicy::CookieValue("palvex_session_10=bad", "palvex_session_1"));
  EXPECT_EQ("", AccessPolicy::CookieValue("", "palvex_session_1"));
}

}  // namespace
}  // namespace palvex::serve
