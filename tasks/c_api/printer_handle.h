// What every function of palvex/printer.h shares: the printer behind the handle, the
// error record filled from a task's outcome, the guard that keeps exceptions inside, and
// the buffers handed out.
#ifndef PALVEX_TASKS_C_API_PRINTER_HANDLE_H
#define PALVEX_TASKS_C_API_PRINTER_HANDLE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "palvex/printer.h"
#include "tasks/outcome.h"
#include "tasks/session.h"

struct PalvexPrinter {
  // One task at a time: a task's calls (ModeIn, the work, ModeOut) share the setting mode,
  // which another thread's task must not enter or leave in between.
  std::mutex task;
  std::unique_ptr<palvex::tasks::Session> session;
};

namespace palvex::printer {

/// Fills `*error` (when given) from `outcome`; returns the outcome's result code.
int32_t Report(const tasks::Outcome& outcome, PalvexPrinterError* error);

/// The failure of a call given a null or empty argument, in words.
tasks::Outcome BadArgument(const char* call, const std::string& what);

/// The failure of a call cut short by memory exhaustion or another exception; allocates
/// nothing.
int32_t ReportCutShort(const char* call, bool noMemory, PalvexPrinterError* error) noexcept;

/// A copy of `text` in a buffer for palvex_printer_free(), zero terminated; throws
/// std::bad_alloc when memory ran out.
char* HandOut(const std::string& text);

/// Runs `body` and reports what it returns; no exception leaves.
template <typename Body>
int32_t Guarded(const char* call, PalvexPrinterError* error, Body&& body) noexcept {
  try {
    return Report(body(), error);
  } catch (const std::bad_alloc&) {
    return ReportCutShort(call, true, error);
  } catch (...) {
    return ReportCutShort(call, false, error);
  }
}

/// Runs `task` on the printer's session under its task lock and reports its outcome; a
/// null printer is an argument failure of `call`.
template <typename Task>
int32_t RunOn(PalvexPrinter* printer, const char* call, PalvexPrinterError* error,
              Task&& task) noexcept {
  return Guarded(call, error, [&] {
    if (!printer || !printer->session) return BadArgument(call, "the printer");
    std::lock_guard<std::mutex> hold(printer->task);
    return task(*printer->session);
  });
}

}  // namespace palvex::printer

#endif  // PALVEX_TASKS_C_API_PRINTER_HANDLE_H
