// Opening and closing a printer, stopping its tasks, and freeing what it handed out.
#include <cstdlib>
#include <memory>

#include "printer_handle.h"

using palvex::printer::BadArgument;
using palvex::printer::Guarded;
using palvex::tasks::Outcome;

extern "C" {

int32_t palvex_printer_open(const char* address, const char* trace, uint32_t flags,
                            PalvexPrinter** printer, PalvexPrinterError* error) {
  if (printer) *printer = nullptr;
  // Guarded rather than RunOn, as there is no printer or lock yet.
  return Guarded("palvex_printer_open", error, [&] {
    if (!address) return BadArgument("palvex_printer_open", "the port address");
    if (!printer) return BadArgument("palvex_printer_open", "the printer output");
    palvex::tasks::SessionOptions options;
    options.port = address;
    options.trace = trace ? trace : "";
    // The flag is a negative: with `flags` 0 mode switching stays on, and setting the bit turns it
    // off.
    options.modeSwitch = (flags & PALVEX_PRINTER_NO_MODE_SWITCH) == 0;
    // Owned here until release(), so a failed open or an exception frees the half-made handle.
    auto opened = std::make_unique<PalvexPrinter>();
    Outcome failure;
    opened->session = palvex::tasks::Session::Open(options, &failure);
    if (!opened->session) return failure;
    *printer = opened.release();
    return Outcome{};
  });
}

// Takes no lock, so no task may still be running on the printer. Null is allowed.
void palvex_printer_close(PalvexPrinter* printer) { delete printer; }

// Does not take the task lock: a running task holds it to its end, and waiting for it would make
// the request come too late.
void palvex_printer_stop(PalvexPrinter* printer) {
  if (printer && printer->session) printer->session->RequestStop();
}

void palvex_printer_free(void* buffer) { std::free(buffer); }

}  // extern "C"
