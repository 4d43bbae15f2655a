/*
 * Decides whether a request may be served by testing it against the listening address, the access
 * token, the request's origin and its session, in that order. Check returns the first refusal it
 * meets, so a later test can rely on the earlier ones having passed. The header parsing helpers
 * keep no state; the shared state is the session table, which is consulted last, so a request
 * refused earlier does not count as a use of its session.
 */
#include "cli/serve/access_policy.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "cli/serve/ip_literal.h"
#include "cli/serve/random_token.h"

namespace palvex::serve {
namespace {

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 may be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsIpLiteral(const std::string& host) {
  // IPv6 counts only in brackets, the form a Host header uses: "[::1]" can pass, a bare "::1" does
  // not.
  if (ParseIpv4(host)) return true;
  return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
         ParseIpv6(host.substr(1, host.size() - 2));
}

// Splits "name:port" / "[v6]:port" / "name"; port -1 when absent, -2 when malformed.
std::pair<std::string, int> SplitHost(const std::string& host) {
  size_t colon = std::string::npos;
  // The colons inside brackets belong to the address, so only one right after the "]" starts a
  // port: "[::1]:8080" gives "[::1]" and 8080, while "[::1]x" is malformed.
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return {host, -2};
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return {host, -2};
      colon = close + 1;
    }
  } else {
    colon = host.rfind(':');
  }
  if (colon == std::string::npos) return {host, -1};
  const std::string port = host.substr(colon + 1);
  // At most five digits keep std::stoi within range. "localhost:" ends here too, as an empty port
  // is malformed and not the same as an absent one.
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos) {
    return {host, -2};
  }
  return {host.substr(0, colon), std::stoi(port)};
}

std::string BearerOf(const std::string& authorization) {
  static const std::string kPrefix = "Bearer ";
  if (authorization.size() > kPrefix.size() &&
      authorization.compare(0, kPrefix.size(), kPrefix) == 0) {
    return authorization.substr(kPrefix.size());
  }
  return {};
}

}  // namespace

AccessPolicy::AccessPolicy(ListenAddress listen, int boundPort, std::string accessToken,
                           SessionTable& sessions)
    : listen_(std::move(listen)),
      boundPort_(boundPort),
      accessToken_(std::move(accessToken)),
      sessions_(sessions) {}

bool AccessPolicy::TokenValid(const std::string& presented) const {
  // Without a configured token nothing presented is valid, so callers ask NeedsToken first.
  return !accessToken_.empty() && IsAccessTokenForm(presented) &&
         SameSecret(presented, accessToken_);
}

bool AccessPolicy::HostAllowed(const std::string& hostHeader) const {
  const auto [name, port] = SplitHost(Lower(hostHeader));
  if (name.empty() || port == -2) return false;
  // Browsers leave out the port only when it is the scheme's default.
  if (port == -1 ? boundPort_ != 80 : port != boundPort_) return false;
  // On a wildcard address the server answers on whatever addresses the machine has, so any literal
  // passes; a rebound DNS name is not a literal and fails.
  if (listen_.IsWildcard()) return IsIpLiteral(name) || name == "localhost";
  if (name == Lower(listen_.UrlHost())) return true;
  return listen_.IsLoopback() && name == "localhost";
}

bool AccessPolicy::OriginAllowed(const std::string& origin, const std::string& host) const {
  return Lower(origin) == "http://" + Lower(host);
}

std::string AccessPolicy::SessionCookie() const {
  return "palvex_session_" + std::to_string(boundPort_);
}

// Walks the pairs between semicolons and returns the first whose name matches exactly, case
// included. In "a=1; b=x=y" the value of b is "x=y", since only the first equals sign separates.
std::string AccessPolicy::CookieValue(const std::string& cookies, const std::string& name) {
  size_t begin = 0;
  while (begin < cookies.size()) {
    size_t end = cookies.find(';', begin);
    if (end == std::string::npos) end = cookies.size();
    size_t start = cookies.find_first_not_of(' ', begin);
    if (start != std::string::npos && start < end) {
      const size_t equals = cookies.find('=', start);
      // The test against `end` stops a cookie without an equals sign from borrowing the one of the
      // next cookie.
      if (equals != std::string::npos && equals < end &&
          cookies.compare(start, equals - start, name) == 0 && equals - start == name.size()) {
        return cookies.substr(equals + 1, end - equals - 1);
      }
    }
    begin = end + 1;
  }
  return {};
}

Verdict AccessPolicy::Check(const RequestFacts& request) const {
  if (!HostAllowed(request.host)) {
    return {403, "the Host header \"" + request.host + "\" is not this server's address"};
  }
  const bool api = request.path.compare(0, 5, "/api/") == 0;
  const bool metrics = request.path == "/metrics";
  if ((api || metrics) && NeedsToken() && !TokenValid(BearerOf(request.authorization))) {
    return {401,
            "an access token is needed (Authorization: Bearer TOKEN): open the address that "
            "palvex serve printed, with its #token="};
  }
  // Only GET is exempt from the session test below; a HEAD on the same path still needs a session.
  const bool sessionStart = request.path == "/api/session" && request.method == "GET";
  const bool changes = request.method != "GET" && request.method != "HEAD";
  // A session is started only by the page itself: another site's page that asks for
  // sessions gets none, so it cannot fill the table.
  if (changes || sessionStart) {
    if (!request.fetchSite.empty() && request.fetchSite != "same-origin" &&
        request.fetchSite != "none") {
      return {403, "a request from another site (" + request.fetchSite + ") may not " +
                       (changes ? "change anything" : "start a session")};
    }
    if (!request.origin.empty() && !OriginAllowed(request.origin, request.host)) {
      return {403, "a request from the origin \"" + request.origin + "\" may not " +
                       (changes ? "change anything" : "start a session")};
    }
  }
  if (api && !sessionStart) {
    const std::string id = CookieValue(request.cookies, SessionCookie());
    if (!sessions_.Use(id, request.csrf)) {
      return {403,
              "missing or wrong anti-forgery token (get one from GET /api/session and send it "
              "as X-Palvex-Csrf with the session cookie)"};
    }
  }
  return {};
}

}  // namespace palvex::serve
