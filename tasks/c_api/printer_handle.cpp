/*
 * Turns task outcomes and texts into what a C caller can hold: a result code, an error record of
 * fixed-size fields and malloc'd buffers. Outcomes that a task returns pass through Report, while
 * exceptions caught by Guarded go through ReportCutShort. Both accept a null record and still
 * return the code.
 */
#include "printer_handle.h"

#include <cstdlib>
#include <cstring>

namespace palvex::printer {
namespace {

// Copies `text` into `field`, cut to fit and always zero terminated.
template <size_t N>
void Put(char (&field)[N], const char* text, size_t size) noexcept {
  // One byte is kept for the terminator: a 10-byte text in an 8-byte field is cut to 7 bytes.
  const size_t length = size < N - 1 ? size : N - 1;
  std::memcpy(field, text, length);
  field[length] = '\0';
}
template <size_t N>
void Put(char (&field)[N], const std::string& text) noexcept {
  Put(field, text.data(), text.size());
}
template <size_t N>
void Put(char (&field)[N], const char* text) noexcept {
  // `text` must not be null, since strlen reads it at once.
  Put(field, text, std::strlen(text));
}

int32_t AtOf(tasks::FailedAt at) {
  switch (at) {
    case tasks::FailedAt::None: return PALVEX_PRINTER_AT_NONE;
    case tasks::FailedAt::Address: return PALVEX_PRINTER_AT_ADDRESS;
    case tasks::FailedAt::PortOpen: return PALVEX_PRINTER_AT_PORT_OPEN;
    case tasks::FailedAt::LocalFile: return PALVEX_PRINTER_AT_LOCAL_FILE;
    case tasks::FailedAt::Library: return PALVEX_PRINTER_AT_LIBRARY;
    case tasks::FailedAt::Interrupted: return PALVEX_PRINTER_AT_STOPPED;
    case tasks::FailedAt::Identity: return PALVEX_PRINTER_AT_IDENTITY;
    case tasks::FailedAt::Refused: return PALVEX_PRINTER_AT_REFUSED;
  }
  // Reached only by a value outside the enumerators above.
  return PALVEX_PRINTER_AT_LIBRARY;
}

}  // namespace

// A failed outcome whose result is still PALVEX_SUCCESS comes back as PALVEX_ERROR_UNSUPPORTED, so
// callers can rely on the code alone.
int32_t Report(const tasks::Outcome& outcome, PalvexPrinterError* error) {
  // A failure always carries a failing code, whatever a task set it to.
  const int32_t code =
      outcome.Ok() || outcome.result != PALVEX_SUCCESS ? outcome.result : PALVEX_ERROR_UNSUPPORTED;
  if (!error) return code;
  error->code = code;
  error->at = AtOf(outcome.at);
  // Copied on success as well: a task can succeed and still have left the printer in its setting
  // mode.
  error->modeOut = outcome.modeOut;
  Put(error->name, palvex_result_name(code));
  Put(error->words, palvex_result_text(code));
  // The texts are emptied on success, so a record used again does not keep those of an earlier
  // failure.
  Put(error->call, outcome.Ok() ? "" : outcome.call);
  Put(error->doing, outcome.Ok() ? "" : outcome.doing);
  Put(error->target, outcome.Ok() ? "" : outcome.target);
  Put(error->detail, outcome.Ok() ? "" : outcome.detail);
  Put(error->modeOutName, outcome.LeftInSettingMode() ? outcome.ModeOutName() : "");
  return code;
}

tasks::Outcome BadArgument(const char* call, const std::string& what) {
  return tasks::Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, tasks::FailedAt::Library, call,
                                "checking the arguments of " + std::string(call),
                                what + " is missing");
}

int32_t ReportCutShort(const char* call, bool noMemory, PalvexPrinterError* error) noexcept {
  const int32_t code = PALVEX_ERROR_UNSUPPORTED;
  if (!error) return code;
  *error = PalvexPrinterError{};
  error->code = code;
  error->at = PALVEX_PRINTER_AT_LIBRARY;
  error->modeOut = PALVEX_SUCCESS;
  // Only plain C texts are put from here on, so no std::string is built while memory may be
  // exhausted.
  Put(error->name, palvex_result_name(code));
  Put(error->words, palvex_result_text(code));
  Put(error->call, call);
  Put(error->detail, noMemory ? "out of memory" : "an unexpected failure inside the library");
  return code;
}

char* HandOut(const std::string& text) {
  // Must be malloc, because palvex_printer_free() releases the buffer with std::free. The extra
  // byte holds the terminator.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace palvex::printer
