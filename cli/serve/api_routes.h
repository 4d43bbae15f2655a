// The printer routes of the JSON API: device information, blocks, setting mode, status,
// and the operations that a printer call left running (GET /api/operations/ID).
#ifndef PALVEX_CLI_SERVE_API_ROUTES_H
#define PALVEX_CLI_SERVE_API_ROUTES_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/serve/operation_table.h"
#include "cli/serve/served_printer.h"
#include "tasks/block_tasks.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace palvex::serve {

struct ApiContext {
  std::vector<std::unique_ptr<ServedPrinter>>& printers;
  tasks::BlockRead blockRead;  ///< how a block download is read
  OperationTable& operations;
  /// How long a printer call waits for its operation before answering 202.
  std::chrono::milliseconds answerWithin{1000};
  /// The session a request belongs to (its id): the owner of the operations it starts.
  std::function<std::string(const httplib::Request&)> sessionOf;
};

/// Registers the routes; `context` must outlive the server.
void AddApiRoutes(httplib::Server& server, ApiContext& context);

/// The printer that `?printer=N` names (the first without it); null after answering 404.
ServedPrinter* PrinterOf(ApiContext& context, const httplib::Request& request,
                         httplib::Response& response);

/// Makes the HTTP answer of an ended operation, whatever its result.
using ResultAnswer = std::function<void(const JobResult&, httplib::Response&)>;

/// Queues `job` on the printer as an operation of the caller's session and waits a short
/// while (ApiContext::answerWithin) for it: `answer` answers it when it ended in time, else
/// 202 with the operation's address, where `answer`'s answer is kept; 503 when the
/// printer's queue is full.
void RunOperation(ApiContext& context, ServedPrinter& printer, const httplib::Request& request,
                  const std::string& operation, ServedPrinter::Job job, httplib::Response& response,
                  ResultAnswer answer);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_API_ROUTES_H
