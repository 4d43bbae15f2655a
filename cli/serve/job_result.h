// What one printer operation of the web server came to: the task's outcome, what it read,
// and whether it never ran.
#ifndef PALVEX_CLI_SERVE_JOB_RESULT_H
#define PALVEX_CLI_SERVE_JOB_RESULT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tasks/outcome.h"

namespace palvex::serve {

struct JobResult {
  tasks::Outcome outcome;      ///< its `ms` is the time on the worker, opening included
  std::string json;            ///< a document read (device information, block list)
  std::vector<uint8_t> bytes;  ///< a block read
  bool notRun = false;         ///< never started: the server stopped first

  /// Ran, and the task succeeded.
  bool Succeeded() const { return !notRun && outcome.Ok(); }
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_JOB_RESULT_H
