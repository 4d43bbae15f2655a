/*
 * Maps the HTTP API onto jobs that run on a printer. A handler checks its input first, then packs
 * the work into a job and passes it to RunOperation, which records it in the operation table,
 * submits it to the printer and waits a limited time for the result. A job that ends in time is
 * answered directly; a slower one gets a 202 with an address under /api/operations, where the
 * stored answer is fetched later. Jobs and answer functions can therefore outlive the request that
 * made them, so they own copies of what they need.
 */
#include "cli/serve/api_routes.h"

#include <httplib.h>
#include <picojson.h>

#include <algorithm>
#include <string>
#include <utility>

#include "cli/serve/json_answers.h"
#include "cli/serve/json_body.h"
#include "cli/serve/settings_routes.h"
#include "tasks/changes.h"
#include "tasks/device_tasks.h"
#include "tasks/json_text.h"
#include "tasks/setting_mode.h"

namespace palvex::serve {
namespace {

constexpr const char* kJson = kJsonContentType;
// On a block download: the failed mode-out after it, as LeftInSettingModeJson.
constexpr const char* kLeftInSettingModeHeader = "X-Palvex-Left-In-Setting-Mode";
constexpr size_t kMaxNameBytes = 255;
// The longest wait that GET /api/operations/ID?wait=S may ask for.
constexpr unsigned long kMaxWaitSeconds = 5;

void Answer(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body, kJson);
}

void BadRequest(httplib::Response& response, const std::string& words) {
  Answer(response, 400, ServerErrorBody("bad-request", words));
}

// Finds the printer by its address in memory, as the operation table records printers by position.
// One that is not in the list yields the size of the list.
size_t IndexOf(const ApiContext& context, const ServedPrinter& printer) {
  size_t index = 0;
  while (index < context.printers.size() && context.printers[index].get() != &printer) ++index;
  return index;
}

// Block names from the path: one to 255 bytes, no zero byte (the printer ends names with
// one).
bool NamesOf(const httplib::Request& request, httplib::Response& response,
             tasks::BlockName* names) {
  // Groups 1 and 2 of the route pattern; group 0 would be the whole path.
  names->name1 = request.matches[1];
  names->name2 = request.matches[2];
  // The first bad name writes the 400 itself, so a caller that gets false has to return without
  // touching the response.
  for (const std::string* name : {&names->name1, &names->name2}) {
    if (name->empty() || name->size() > kMaxNameBytes || name->find('\0') != std::string::npos) {
      BadRequest(response, "a block name holds 1 to 255 bytes and no zero byte");
      return false;
    }
  }
  return true;
}

// A job whose result is the task's outcome alone.
template <typename Task>
ServedPrinter::Job OutcomeOf(Task task) {
  // The task is captured by value, because the job may run after the handler that built it has
  // returned.
  return [task](tasks::Session& session) {
    JobResult result;
    result.outcome = task(session);
    return result;
  };
}

using Success = std::function<void(const JobResult&, httplib::Response&)>;

// The answer a printer call gives once its job has ended, as `answer` makes it.
HttpAnswer AnswerOf(const ResultAnswer& answerWith, const JobResult& result) {
  // A scratch response, because the client's own may be gone when the job ends. What the answer
  // function writes into it is copied into a plain HttpAnswer that can be kept.
  httplib::Response response;
  answerWith(result, response);
  HttpAnswer answer;
  answer.status = response.status;
  for (const auto& [name, value] : response.headers) {
    // The content type is held apart because Reply hands it to set_content, which sets that header
    // itself; sending it with the others as well would name it twice.
    if (name == "Content-Type") {
      answer.contentType = value;
    } else {
      answer.headers.emplace_back(name, value);
    }
  }
  answer.body = std::move(response.body);
  return answer;
}

// Serves both the direct answer and the one fetched later, so the client sees the same status,
// headers and body either way.
void Reply(const HttpAnswer& answer, httplib::Response& response) {
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  response.set_content(answer.body, answer.contentType);
}

// An operation that has not ended yet: 202, and where to ask for its answer.
void ReplyRunning(const std::string& id, const OperationTable::Look& look,
                  httplib::Response& response) {
  const std::string location = "/api/operations/" + id;
  response.set_header("Location", location);
  // Suggests that the client ask again after one second.
  response.set_header("Retry-After", "1");
  Answer(response, 202,
         "{\"operation\":" + tasks::JsonString(look.operation) + ",\"id\":\"" + id +
             "\",\"printer\":" + std::to_string(look.printer) + ",\"ended\":false,\"ms\":" +
             std::to_string(look.ms) + ",\"location\":" + tasks::JsonString(location) + "}");
}

// A call's answer: `success` answers a success, a failure is its outcome.
void RunOn(ApiContext& context, ServedPrinter& printer, const httplib::Request& request,
           const std::string& operation, ServedPrinter::Job job, httplib::Response& response,
           Success success) {
  // The wrapped function is kept until the job ends, so a `success` passed in must not refer to
  // the handler's locals, the request or the response.
  RunOperation(context, printer, request, operation, std::move(job), response,
               [operation, success = std::move(success)](const JobResult& result,
                                                         httplib::Response& r) {
                 if (result.Succeeded()) {
                   success(result, r);
                 } else {
                   // A failed printer call still ends its operation normally: its status and body
                   // are stored and delivered like those of a success.
                   Answer(r, HttpStatusFor(result), OutcomeBody(operation, result));
                 }
               });
}

void JsonSuccess(const std::string& operation, const std::string& extra, const JobResult& result,
                 httplib::Response& response) {
  // `extra` is ready-made JSON member text without the outer braces, such as "size":12, or empty
  // when there is nothing to add.
  Answer(response, 200, OutcomeBody(operation, result, extra));
}

// A file name for a download: the block's names with anything but letters, digits, "-",
// "_" and "." replaced, so that nothing of the names reaches the header unfiltered.
std::string DownloadName(const tasks::BlockName& names) {
  // Joined before filtering, which leaves the added parts alone as they are plain already: "my
  // logo" and "a" give "my_logo_a.bin". Different blocks can end up with the same file name, so it
  // does not identify a block.
  std::string name = names.name1 + "_" + names.name2 + ".bin";
  for (char& c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) c = '_';
  }
  return name;
}

// Reading and writing share one path. The GET wraps the JSON that the task produced, while the
// POST checks the complete body before it queues anything, so a bad member means that no part of
// the change reaches the printer.
void AddDeviceRoutes(httplib::Server& server, ApiContext& context) {
  server.Get("/api/device",
             [&context](const httplib::Request& request, httplib::Response& response) {
               ServedPrinter* printer = PrinterOf(context, request, response);
               // PrinterOf has already answered 404 when it returns null.
               if (!printer) return;
               auto read = [](tasks::Session& session) {
                 JobResult result;
                 result.outcome = tasks::ReadDeviceInfo(session, &result.json);
                 return result;
               };
               RunOn(context, *printer, request, "Load", read, response,
                     [](const JobResult& result, httplib::Response& r) {
                       // The task's text goes in as it stands, without quoting, because it is JSON
                       // already.
                       JsonSuccess("Load", "\"device\":" + result.json, result, r);
                     });
             });

  server.Post("/api/device", [&context](const httplib::Request& request,
                                        httplib::Response& response) {
    ServedPrinter* printer = PrinterOf(context, request, response);
    if (!printer) return;
    picojson::value body;
    const std::string error = ParseJsonBody(request.body, &body);
    // Valid JSON of another type, such as an array, is refused here, before get<object>() is
    // called on it.
    if (!error.empty() || !body.is<picojson::object>()) {
      BadRequest(response, "the body must be a JSON object of key path to string value");
      return;
    }
    tasks::Changes changes;
    // picojson keeps an object in a sorted map, so the changes are collected in key order and not
    // in the order of the body.
    for (const auto& [key, value] : body.get<picojson::object>()) {
      if (key.empty() || !value.is<std::string>()) {
        BadRequest(response,
                   "every member must be a non-empty key path with a string value (" + key + ")");
        return;
      }
      changes.emplace_back(key, value.get<std::string>());
    }
    // An empty object passes the loop without a complaint and is caught here, so no job is queued
    // for nothing.
    if (changes.empty()) {
      BadRequest(response, "no changes given");
      return;
    }
    auto write = OutcomeOf(
        [changes](tasks::Session& session) { return tasks::WriteChanges(session, changes); });
    // The count is taken now and kept by the answer function, as `changes` itself ends with the
    // handler.
    RunOn(context, *printer, request, "SetDeviceInfo", write, response,
          [count = changes.size()](const JobResult& result, httplib::Response& r) {
            JsonSuccess("SetDeviceInfo", "\"accepted\":true,\"changes\":" + std::to_string(count),
                        result, r);
          });
  });
}

// The list has a path of its own, while reading, storing and deleting share one pattern and differ
// by method. Each of those three settles the printer first, then the names, and only then builds
// its job.
void AddBlockRoutes(httplib::Server& server, ApiContext& context) {
  server.Get("/api/blocks",
             [&context](const httplib::Request& request, httplib::Response& response) {
               ServedPrinter* printer = PrinterOf(context, request, response);
               if (!printer) return;
               auto list = [](tasks::Session& session) {
                 JobResult result;
                 result.outcome = tasks::ListBlocks(session, &result.json);
                 return result;
               };
               RunOn(context, *printer, request, "GetBlockDataInfo", list, response,
                     [](const JobResult& result, httplib::Response& r) {
                       JsonSuccess("GetBlockDataInfo", "\"blocks\":" + result.json, result, r);
                     });
             });

  // The two groups are the names that NamesOf reads: "/api/blocks/fonts/main" gives "fonts" and
  // "main". A group matches neither a slash nor nothing at all.
  static const char* kBlock = R"(/api/blocks/([^/]+)/([^/]+))";
  server.Get(kBlock, [&context](const httplib::Request& request, httplib::Response& response) {
    ServedPrinter* printer = PrinterOf(context, request, response);
    tasks::BlockName names;
    // The short circuit matters: with no printer the names are not looked at, so only one error is
    // written.
    if (!printer || !NamesOf(request, response, &names)) return;
    // The read options are copied along with the names, so the job does not reach back into the
    // context.
    auto read = [names, how = context.blockRead](tasks::Session& session) {
      JobResult result;
      result.outcome = tasks::ReadBlock(session, names, &result.bytes, how);
      return result;
    };
    RunOn(context, *printer, request, "GetBlockData", read, response,
          [names](const JobResult& result, httplib::Response& r) {
            // Success answers with the raw bytes instead of the usual JSON outcome; a failure
            // still goes through RunOn and comes back as JSON.
            r.status = 200;
            r.set_header("Content-Disposition",
                         "attachment; filename=\"" + DownloadName(names) + "\"");
            // The block arrived whole; a failed mode-out after it rides in a header.
            if (result.outcome.LeftInSettingMode()) {
              r.set_header(kLeftInSettingModeHeader, LeftInSettingModeJson(result.outcome));
            }
            r.set_content(std::string(result.bytes.begin(), result.bytes.end()),
                          "application/octet-stream");
          });
  });

  server.Put(kBlock, [&context](const httplib::Request& request, httplib::Response& response) {
    ServedPrinter* printer = PrinterOf(context, request, response);
    tasks::BlockName names;
    if (!printer || !NamesOf(request, response, &names)) return;
    if (request.body.empty()) {
      BadRequest(response, "a block holds at least one byte");
      return;
    }
    // Held through a shared pointer because a job is a std::function, which copies what it
    // captures when it is copied itself: the block is then shared, and lives until the last copy
    // of the job is gone.
    auto bytes = std::make_shared<const tasks::Bytes>(request.body.begin(), request.body.end());
    auto store = OutcomeOf([names, bytes](tasks::Session& session) {
      return tasks::StoreBlock(session, names, *bytes);
    });
    // Only the size is captured for the answer, so the stored answer function does not keep the
    // block in memory.
    RunOn(context, *printer, request, "SetBlockData", store, response,
          [size = bytes->size()](const JobResult& result, httplib::Response& r) {
            JsonSuccess("SetBlockData", "\"size\":" + std::to_string(size), result, r);
          });
  });

  server.Delete(kBlock, [&context](const httplib::Request& request, httplib::Response& response) {
    ServedPrinter* printer = PrinterOf(context, request, response);
    tasks::BlockName names;
    if (!printer || !NamesOf(request, response, &names)) return;
    auto remove =
        OutcomeOf([names](tasks::Session& session) { return tasks::DeleteBlock(session, names); });
    RunOn(context, *printer, request, "DeleteBlockData", remove, response,
          [](const JobResult& result, httplib::Response& r) {
            JsonSuccess("DeleteBlockData", "", result, r);
          });
  });
}

void AddModeAndStatusRoutes(httplib::Server& server, ApiContext& context) {
  // Registers one route per direction. The handlers copy `in` and `operation`, since both end with
  // their turn of the loop.
  for (const bool in : {true, false}) {
    const std::string operation = in ? "ModeIn" : "ModeOut";
    server.Post(in ? "/api/mode/in" : "/api/mode/out", [&context, in,
                                                        operation](const httplib::Request& request,
                                                                   httplib::Response& response) {
      ServedPrinter* printer = PrinterOf(context, request, response);
      if (!printer) return;
      auto mode =
          OutcomeOf([in](tasks::Session& session) { return tasks::SwitchMode(session, in); });
      RunOn(context, *printer, request, operation, mode, response,
            [operation](const JobResult& result, httplib::Response& r) {
              JsonSuccess(operation, "", result, r);
            });
    });
  }

  // Reads a snapshot of each printer and queues no job, so this answer never becomes a 202 and
  // leaves no entry in the operation table. The index given to StatusMember is the number that the
  // "printer" parameter takes.
  server.Get("/api/status", [&context](const httplib::Request&, httplib::Response& response) {
    std::string body = "{\"printers\":[";
    for (size_t i = 0; i < context.printers.size(); ++i) {
      body += (i ? "," : "") + StatusMember(i, context.printers[i]->Snapshot());
    }
    Answer(response, 200, body + "]}");
  });
}

void AddOperationRoutes(httplib::Server& server, ApiContext& context) {
  server.Get(R"(/api/operations/([0-9a-f]{1,64}))", [&context](const httplib::Request& request,
                                                               httplib::Response& response) {
    // Without the parameter the wait is zero, which makes the request a plain look at the current
    // state.
    std::chrono::milliseconds wait{0};
    if (request.has_param("wait")) {
      const std::string text = request.get_param_value("wait");
      // Checked before std::stoul, which throws on text that is not a number; six digits also
      // always fit its result.
      if (text.empty() || text.size() > 6 ||
          text.find_first_not_of("0123456789") != std::string::npos) {
        BadRequest(response, "wait is a whole number of seconds");
        return;
      }
      // Longer waits are shortened without an error: wait=3 waits up to 3 seconds, wait=60 up to
      // 5.
      wait = std::chrono::seconds(std::min(std::stoul(text), kMaxWaitSeconds));
    }
    const std::string id = request.matches[1];
    // Has to be derived exactly as in RunOperation, because the table is asked with the id and the
    // owner together. Without a sessionOf function both use the empty owner.
    const std::string owner = context.sessionOf ? context.sessionOf(request) : std::string();
    const OperationTable::Look look = context.operations.Wait(id, owner, wait);
    if (!look.found) {
      Answer(response, 404,
             ServerErrorBody("no-operation",
                             "this session started no such operation, or it ended long ago"));
    } else if (look.answer) {
      // The operation has ended, well or badly; its stored answer brings its own status, so this
      // route can also return an error that the printer call produced.
      Reply(*look.answer, response);
    } else {
      ReplyRunning(id, look, response);
    }
  });
}

}  // namespace

// Picks the printer from the "printer" parameter, counted from 0; a request without it gets the
// first, so the list must hold at least one. With two printers served, printer=1 is the second and
// printer=2 a 404. On null the response is already complete.
ServedPrinter* PrinterOf(ApiContext& context, const httplib::Request& request,
                         httplib::Response& response) {
  size_t index = 0;
  if (request.has_param("printer")) {
    const std::string text = request.get_param_value("printer");
    // The order of the tests counts: std::stoul is reached only for one to six digits, so it can
    // neither throw nor overflow.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(text) >= context.printers.size()) {
      Answer(response, 404, ServerErrorBody("no-printer", "no printer " + text + " is served"));
      return nullptr;
    }
    index = std::stoul(text);
  }
  return context.printers[index].get();
}

// Runs a job so that a slow printer holds the request for no longer than the context's
// answerWithin. Neither the request nor the response is captured by what is queued, so this
// function may return while the job is still waiting or running.
void RunOperation(ApiContext& context, ServedPrinter& printer, const httplib::Request& request,
                  const std::string& operation, ServedPrinter::Job job, httplib::Response& response,
                  ResultAnswer answer) {
  const std::string owner = context.sessionOf ? context.sessionOf(request) : std::string();
  OperationTable& operations = context.operations;
  // Started before the job is submitted, because the job may end before Submit returns and its
  // callback needs the id. The function given here turns the job's result into the answer that is
  // kept.
  const std::string id = operations.Start(owner, operation, IndexOf(context, printer),
                                          [answer = std::move(answer)](const JobResult& r) {
                                            return AnswerOf(answer, r);
                                          });
  // The callback refers to the operation table itself, so the table must outlive the jobs queued
  // on the printer.
  const bool queued = printer.Submit(operation, std::move(job),
                                     [&operations, id](JobResult r) { operations.End(id, r); });
  if (!queued) {
    // No job will ever end this operation, so its entry is taken out again.
    operations.Forget(id);
    response.set_header("Retry-After", "5");
    Answer(response, 503,
           ServerErrorBody("busy", "too many operations wait for this printer; try again later"));
    return;
  }
  // Running out of time does not cancel the job; the client gets the 202 and the answer is stored
  // when the job ends.
  const OperationTable::Look look = operations.Wait(id, owner, context.answerWithin);
  if (look.answer) {
    Reply(*look.answer, response);
  } else {
    ReplyRunning(id, look, response);
  }
}

// The handlers keep a reference to the context, so it must live as long as the server can call
// them. The routes differ in path or method, so the order of these calls does not matter among
// those defined here.
void AddApiRoutes(httplib::Server& server, ApiContext& context) {
  AddDeviceRoutes(server, context);
  AddBlockRoutes(server, context);
  AddModeAndStatusRoutes(server, context);
  AddOperationRoutes(server, context);
  AddSettingsRoutes(server, context);
}

}  // namespace palvex::serve
