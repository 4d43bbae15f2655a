// Who may use the web server, decided for each request before it is routed.
//
//  1. The Host header must name the address the server listens on (with its port), so
//     that a foreign name rebound to this address (DNS rebinding) gets nothing.
//  2. When the server has an access token (by default, on loopback too), every API call
//     carries it as "Authorization: Bearer TOKEN". It is never a cookie, because browsers
//     send a host's cookies to every port of it: another local service would receive it.
//     The page's own files hold no data and are served without it; the page takes the
//     token from its address ("#token=TOKEN", a part that browsers never send).
//  3. Requests that change something (any method but GET and HEAD), and GET /api/session,
//     must not come from another site: an Origin header, when present, is this server's
//     own origin, and Sec-Fetch-Site, when present, is same-origin or none. Clients that
//     are not browsers send neither and pass.
//  4. Every API call but GET /api/session carries the session cookie and the session's
//     anti-forgery token in the header X-Palvex-Csrf. A custom header cannot be sent by
//     another site's page without a CORS preflight, which this server never grants, and
//     the token itself cannot be read by another origin.
//  5. GET /metrics asks for the access token as in 2 and for no session (4): a scraper
//     holds none, and the metrics change nothing and are not the page's.
#ifndef PALVEX_CLI_SERVE_ACCESS_POLICY_H
#define PALVEX_CLI_SERVE_ACCESS_POLICY_H

#include <string>

#include "cli/serve/listen_address.h"
#include "cli/serve/session_table.h"

namespace palvex::serve {

/// The parts of a request that the policy looks at; absent headers are empty.
struct RequestFacts {
  std::string method;
  std::string path;  ///< without the query
  std::string host;
  std::string origin;
  std::string fetchSite;  ///< Sec-Fetch-Site
  std::string authorization;
  std::string cookies;  ///< the Cookie header
  std::string csrf;     ///< X-Palvex-Csrf
};

/// What the policy decided: status 0 lets the request through, otherwise the HTTP status
/// to answer with and the reason in words.
struct Verdict {
  int status = 0;
  std::string reason;
  bool Allowed() const { return status == 0; }
};

class AccessPolicy {
 public:
  /// `accessToken` empty: no token asked for (only allowed on loopback; the caller
  /// ensures it). `boundPort` is the port actually bound. A request let through with a
  /// session counts as its use (SessionTable::Use).
  AccessPolicy(ListenAddress listen, int boundPort, std::string accessToken,
               SessionTable& sessions);

  Verdict Check(const RequestFacts& request) const;

  bool NeedsToken() const { return !accessToken_.empty(); }
  /// True when `presented` has the form of an access token and is this server's.
  bool TokenValid(const std::string& presented) const;
  bool HostAllowed(const std::string& host) const;
  /// `origin` is this server's own origin for the request's (allowed) Host.
  bool OriginAllowed(const std::string& origin, const std::string& host) const;

  /// The cookie name carries the port: cookies do not tell ports apart, two servers on
  /// one machine must not overwrite each other's.
  std::string SessionCookie() const;
  /// The value of cookie `name` in a Cookie header; empty when absent.
  static std::string CookieValue(const std::string& cookies, const std::string& name);

 private:
  ListenAddress listen_;
  int boundPort_;
  std::string accessToken_;
  SessionTable& sessions_;
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_ACCESS_POLICY_H
