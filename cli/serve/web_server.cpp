/*
 * Joins the access checks, the page, the JSON API and the metrics into one HTTP server over a set
 * of printers. The constructor makes the printers and registers the handlers. Bind then opens the
 * socket and makes the access policy that the handlers use, so it must succeed before Run. Run
 * starts the status looks and serves the connections the front passes on; a request goes through
 * the framing check and then the policy before a route sees it. Stop may come from another thread,
 * and a mutex settles its race with Run over the looks.
 */
#include "cli/serve/web_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "cli/serve/accept_front.h"
#include "cli/serve/access_policy.h"
#include "cli/serve/api_routes.h"
#include "cli/serve/json_answers.h"
#include "cli/serve/metrics_routes.h"
#include "cli/serve/operation_table.h"
#include "cli/serve/random_token.h"
#include "cli/serve/request_framing.h"
#include "cli/serve/request_handling.h"
#include "cli/serve/session_table.h"
#include "cli/serve/status_looks.h"
#include "cli/serve/web_assets.h"
#include "tasks/json_text.h"

namespace palvex::serve {
namespace {

// The page loads nothing from elsewhere and may not be framed; API answers are not
// cached and not readable as scripts or images by other origins.
httplib::Headers SecurityHeaders() {
  return {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src "
       "'self'; "
       "form-action 'none'; frame-ancestors 'none'; base-uri 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
      {"Cache-Control", "no-store"},
  };
}

// Collects what the policy judges a request by. An absent header comes out as an empty string, so
// the policy cannot tell it from an empty one.
RequestFacts FactsOf(const httplib::Request& request) {
  RequestFacts facts;
  facts.method = request.method;
  facts.path = request.path;
  facts.host = request.get_header_value("Host");
  facts.origin = request.get_header_value("Origin");
  facts.fetchSite = request.get_header_value("Sec-Fetch-Site");
  facts.authorization = request.get_header_value("Authorization");
  facts.cookies = request.get_header_value("Cookie");
  facts.csrf = request.get_header_value("X-Palvex-Csrf");
  return facts;
}

// The session cookie; its value is always one the server made (RandomToken).
std::string SessionCookieHeader(const std::string& name, const Session& session) {
  // HttpOnly hides the id from the page's scripts, which get the CSRF token from the body of
  // /api/session instead. SameSite=Strict keeps browsers from sending the cookie with requests
  // that other sites start.
  return name + "=" + session.id + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace

// The handlers and the status looks keep references into this object, so it stays at one heap
// address for the server's whole life.
struct WebServer::State {
  // A block read offers the tasks' first buffer (a 10 s wait against a silent printer);
  // a larger block is read once more into the size the engine reports.
  explicit State(ServeSettings given)
      : settings(std::move(given)),
        operations(OperationLimits{}),
        api{printers, {}, operations, settings.answerWithin, {}} {}

  ServeSettings settings;
  RequestHandling server;
  AcceptFront front{settings.limits};
  SessionTable sessions;
  std::unique_ptr<AccessPolicy> policy;  // once bound: the Host check needs the port
  // Before the printers: their workers end operations until they are gone.
  OperationTable operations;
  std::vector<std::unique_ptr<ServedPrinter>> printers;
  // Started by Run, stopped by Stop (on another thread); after the printers: gone first.
  std::mutex looksMutex;
  std::unique_ptr<StatusLooks> looks;
  bool looksStopped = false;
  ApiContext api;
  int port = 0;
};

WebServer::WebServer(ServeSettings settings)
    : state_(std::make_unique<State>(std::move(settings))) {
  State& state = *state_;
  // The order of the ports fixes each printer's index, the number /api/session reports: the first
  // one listed is printer 0. Faults are handed on only for "sim"; a printer at another address
  // gets an empty list.
  for (const std::string& uri : state.settings.ports) {
    std::vector<SimFault> faults;
    if (uri == "sim") faults = state.settings.simFaults;
    tasks::SessionOptions options;
    options.port = uri;
    options.modeSwitch = state.settings.modeSwitch;
    state.printers.push_back(
        std::make_unique<ServedPrinter>(options, faults, state.settings.maxWaiting,
                                        state.settings.sessions, state.settings.idleClose));
  }

  httplib::Server& server = state.server;
  server.set_payload_max_length(state.settings.maxUpload);
  server.set_default_headers(SecurityHeaders());

  // A body that would be refused is not asked for.
  server.set_expect_100_continue_handler(
      [](const httplib::Request& request, httplib::Response& response) {
        // Returning 100 lets the client send its body; after a refusal the refusal's own status
        // goes out instead.
        return AnswerFramingRefusal(request, response) ? response.status : 100;
      });

  server.set_pre_routing_handler(
      [&state](const httplib::Request& request, httplib::Response& response) {
        if (AnswerFramingRefusal(request, response)) {
          return httplib::Server::HandlerResponse::Handled;
        }
        const Verdict verdict = state.policy->Check(FactsOf(request));
        if (verdict.Allowed()) return httplib::Server::HandlerResponse::Unhandled;
        response.status = verdict.status;
        // The library runs this handler before it reads the body, so on a connection kept open the
        // unread bytes could be taken for the next request.
        response.set_header("Connection", "close");
        response.set_content(ServerErrorBody(verdict.status == 401 ? "unauthorized" : "forbidden",
                                             verdict.reason),
                             kJsonContentType);
        return httplib::Server::HandlerResponse::Handled;
      });

  server.set_error_handler([&state](const httplib::Request&, httplib::Response& response) {
    // The library calls this for any status from 400 up, including those set by handlers, so an
    // answer that already has a body keeps it. What remains are bare statuses: 413 names the
    // upload limit, 404 says "no such address".
    if (!response.body.empty()) return;
    const std::string words = response.status == 413   ? TooLargeWords(state.settings.maxUpload)
                              : response.status == 404 ? "no such address"
                                                       : "the request failed";
    response.set_content(ServerErrorBody(response.status == 413 ? "too-large" : "http", words),
                         kJsonContentType);
  });

  // The page's files; the page takes the access token from its address by itself.
  server.Get(R"(/|/[a-z_]+\.(html|js|css))", [](const httplib::Request& request,
                                                httplib::Response& response) {
    // The pattern has to match the whole path: "/app.js" gets here, "/lib/app.js" does not. A name
    // with no embedded file leaves a 404 without a body, which the error handler fills in.
    const EmbeddedFile* file = FindWebAsset(request.path);
    if (!file) {
      response.status = 404;
      return;
    }
    response.set_content(reinterpret_cast<const char*>(file->bytes), file->size, file->contentType);
  });

  server.Get("/api/session", [&state](const httplib::Request& request,
                                      httplib::Response& response) {
    const std::string cookie = state.policy->SessionCookie();
    Session session{AccessPolicy::CookieValue(request.get_header_value("Cookie"), cookie), ""};
    // A session the table still knows is used again with its CSRF token, so reloading the page
    // neither makes a new one nor sets the cookie again.
    if (!state.sessions.Find(session.id, &session.csrfToken)) {
      // The table may refuse a new session for this client address. The answer is then 429 with a
      // retry time of 60 seconds and no cookie.
      const std::optional<Session> created = state.sessions.Create(request.remote_addr);
      if (!created) {
        response.status = 429;
        response.set_header("Retry-After", "60");
        response.set_content(ServerErrorBody("too-many-sessions",
                                             "too many new sessions; try again in a minute"),
                             kJsonContentType);
        return;
      }
      session = *created;
      response.set_header("Set-Cookie", SessionCookieHeader(cookie, session));
    }
    std::string body = "{\"csrfToken\":" + tasks::JsonString(session.csrfToken) +
                       ",\"maxUpload\":" + std::to_string(state.settings.maxUpload) +
                       ",\"printers\":[";
    for (size_t i = 0; i < state.printers.size(); ++i) {
      // The comma goes before each entry but the first, so no printers give [] and two give two
      // objects with one comma between.
      body += std::string(i ? "," : "") + "{\"printer\":" + std::to_string(i) +
              ",\"uri\":" + tasks::JsonString(state.printers[i]->Uri()) + "}";
    }
    response.set_content(body + "]}", kJsonContentType);
  });

  // The policy is still null while the constructor runs, so the cookie's name is asked for on each
  // request rather than captured here.
  state.api.sessionOf = [&state](const httplib::Request& request) {
    return AccessPolicy::CookieValue(request.get_header_value("Cookie"),
                                     state.policy->SessionCookie());
  };
  AddApiRoutes(server, state.api);
  AddMetricsRoutes(server, state.printers);
}

// This calls Stop even after an explicit one, so each step of Stop must bear being repeated, and
// also being run when Bind or Run never was.
WebServer::~WebServer() { Stop(); }

bool WebServer::Bind(std::string* error) {
  State& state = *state_;
  const ListenAddress& listen = state.settings.listen;
  // Both token checks come before the socket is opened, so refused settings leave no port bound.
  // An empty token gets past them only on loopback.
  if (!listen.IsLoopback() && state.settings.accessToken.empty()) {
    if (error)
      *error = "listening on " + listen.UrlHost() + " (beyond this machine) needs an access token";
    return false;
  }
  const std::string& token = state.settings.accessToken;
  if (!token.empty() && !AccessTokenProblem(token).empty()) {
    if (error) *error = AccessTokenProblem(token);
    return false;
  }
  std::string reason;
  state.port = state.front.Bind(listen.BindHost(), listen.port, &reason);
  if (state.port <= 0) {
    if (error) {
      *error = "cannot listen on " + listen.UrlHost() + ":" + std::to_string(listen.port) + " (" +
               reason + ")";
    }
    return false;
  }
  // Built with the port the front reports, not the one asked for: when port 0 is requested, the
  // system picks the number.
  state.policy = std::make_unique<AccessPolicy>(listen, state.port, state.settings.accessToken,
                                                state.sessions);
  return true;
}

int WebServer::Port() const { return state_->port; }

std::string WebServer::Address() const {
  return "http://" + state_->settings.listen.UrlHost() + ":" + std::to_string(state_->port) + "/";
}

bool WebServer::Run() {
  State& state = *state_;
  {
    std::lock_guard<std::mutex> lock(state.looksMutex);
    // If Stop got the mutex first, no looks are started; if Run did, Stop finds them and ends
    // them. Either way none go on after a stop.
    if (!state.looks && !state.looksStopped) {
      state.looks = std::make_unique<StatusLooks>(state.printers, state.settings.statusInterval);
    }
  }
  return state.front.Run([&state](SocketId socket, ConnectionGuard::Slot& slot) {
    state.server.Serve(socket, slot, state.settings.limits, state.settings.maxUpload,
                       state.front.Stopping());
  });
}

void WebServer::Stop() {
  State& state = *state_;
  // Waiting operations are answered first and no call waits on one any longer, so that
  // the connections waiting for them end; every connection's wait for its client ends on
  // the stop, the running operation's call is waited for.
  state.operations.Stop();
  {
    std::lock_guard<std::mutex> lock(state.looksMutex);
    state.looksStopped = true;
    // This only asks the looks to end. Their thread is joined when the state is destroyed, so Stop
    // does not wait for a round under way.
    if (state.looks) state.looks->Stop();
  }
  for (auto& printer : state.printers) printer->Stop();
  state.front.Stop();
}

}  // namespace palvex::serve
