// What one printer operation of the web server came to: the library's result code, the
// step that failed, and what it read.
#ifndef PALVEX_CLI_SERVE_OUTCOME_H
#define PALVEX_CLI_SERVE_OUTCOME_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "palvex/palvex.h"

namespace palvex::serve {

struct Outcome {
  int32_t result = PALVEX_SUCCESS;
  std::string step;     ///< the library call that failed ("ModeIn", ...); empty on success
  std::string message;  ///< what was being done when it failed, in words
  std::string json;     ///< a document read (device information, block list), JSON text
  std::vector<uint8_t> bytes;  ///< a block read
  uint64_t ms = 0;      ///< time the operation took on the worker
  bool notRun = false;  ///< never started: the server stopped first

  bool Ok() const { return result == PALVEX_SUCCESS; }
  static Outcome Failed(int32_t result, std::string step, std::string message) {
    Outcome outcome;
    outcome.result = result;
    outcome.step = std::move(step);
    outcome.message = std::move(message);
    return outcome;
  }
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_OUTCOME_H
