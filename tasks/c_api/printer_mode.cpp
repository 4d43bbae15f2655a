// The setting mode switched alone through palvex/printer.h.
#include "printer_handle.h"
#include "tasks/setting_mode.h"

using palvex::printer::RunOn;
using palvex::tasks::Session;

extern "C" {

// The task lock is held for this switch alone and released on return, so another thread's task can
// run on the same printer before palvex_printer_mode_out is called.
int32_t palvex_printer_mode_in(PalvexPrinter* printer, PalvexPrinterError* error) {
  return RunOn(printer, "palvex_printer_mode_in", error,
               [](Session& session) { return palvex::tasks::SwitchMode(session, true); });
}

int32_t palvex_printer_mode_out(PalvexPrinter* printer, PalvexPrinterError* error) {
  // Goes through the same lock, so it waits for a running task to end.
  return RunOn(printer, "palvex_printer_mode_out", error,
               [](Session& session) { return palvex::tasks::SwitchMode(session, false); });
}

}  // extern "C"
