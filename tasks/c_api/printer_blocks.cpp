// The printer's named blocks through palvex/printer.h: listed, read, stored and deleted.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "printer_handle.h"
#include "tasks/block_tasks.h"

using palvex::printer::BadArgument;
using palvex::printer::HandOut;
using palvex::printer::RunOn;
using palvex::tasks::BlockName;
using palvex::tasks::Outcome;
using palvex::tasks::Session;

namespace {

// Both names, or the failure of `call` when one is missing.
Outcome Names(const char* call, const char* name1, const char* name2, BlockName* name) {
  // Only null counts as missing; an empty string is passed on as a name. `*name` is left alone
  // unless both are given.
  if (!name1) return BadArgument(call, "the block's first name");
  if (!name2) return BadArgument(call, "the block's second name");
  *name = BlockName{name1, name2};
  return {};
}

// The bytes in a buffer for palvex_printer_free(); null for none.
uint8_t* HandOutBytes(const palvex::tasks::Bytes& bytes) {
  // An empty block is a success with null data and size 0, so callers must tell it from a failure
  // by the result code.
  if (bytes.empty()) return nullptr;
  auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
  // Thrown before palvex_printer_read_block assigns its outputs, which therefore stay null and 0.
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, bytes.data(), bytes.size());
  return copy;
}

}  // namespace

extern "C" {

int32_t palvex_printer_blocks(PalvexPrinter* printer, char** json, PalvexPrinterError* error) {
  // Cleared before RunOn, so the caller finds null after a failure, even one where the callback
  // does not run.
  if (json) *json = nullptr;
  return RunOn(printer, "palvex_printer_blocks", error, [&](Session& session) {
    // Checked inside the callback so that a missing output is reported through RunOn like other
    // failures.
    if (!json) return BadArgument("palvex_printer_blocks", "the output");
    std::string text;
    Outcome outcome = palvex::tasks::ListBlocks(session, &text);
    if (outcome.Ok()) *json = HandOut(text);
    return outcome;
  });
}

int32_t palvex_printer_read_block(PalvexPrinter* printer, const char* name1, const char* name2,
                                  int32_t raw, uint8_t** data, size_t* size,
                                  PalvexPrinterError* error) {
  // Both outputs are cleared up front, each if given, and are set together once the read has
  // succeeded.
  if (data) *data = nullptr;
  if (size) *size = 0;
  return RunOn(printer, "palvex_printer_read_block", error, [&](Session& session) {
    if (!data || !size) return BadArgument("palvex_printer_read_block", "the output");
    BlockName name;
    Outcome given = Names("palvex_printer_read_block", name1, name2, &name);
    if (!given.Ok()) return given;
    palvex::tasks::Bytes bytes;
    palvex::tasks::BlockRead how;
    // Any non-zero value asks for the plain-byte form.
    how.raw = raw != 0;
    Outcome outcome = palvex::tasks::ReadBlock(session, name, &bytes, how);
    if (!outcome.Ok()) return outcome;
    *data = HandOutBytes(bytes);
    *size = bytes.size();
    return outcome;
  });
}

int32_t palvex_printer_write_block(PalvexPrinter* printer, const char* name1, const char* name2,
                                   const uint8_t* data, size_t size, uint32_t timeoutMs,
                                   PalvexPrinterError* error) {
  return RunOn(printer, "palvex_printer_write_block", error, [&](Session& session) {
    // Null data is accepted with size 0, which stores an empty block; null with a size is refused
    // before the pointer is used.
    if (!data && size > 0) return BadArgument("palvex_printer_write_block", "the data");
    BlockName name;
    Outcome given = Names("palvex_printer_write_block", name1, name2, &name);
    if (!given.Ok()) return given;
    // StoreBlock makes the same check, but by then the data would have been copied; here an
    // oversized request is refused before that allocation.
    Outcome fits = palvex::tasks::CheckBlockSize(name, size);
    if (!fits.Ok()) return fits;
    // With null and 0 both iterators are null, which makes an empty vector.
    const palvex::tasks::Bytes bytes(data, data + size);
    return palvex::tasks::StoreBlock(session, name, bytes, timeoutMs);
  });
}

int32_t palvex_printer_delete_block(PalvexPrinter* printer, const char* name1, const char* name2,
                                    PalvexPrinterError* error) {
  return RunOn(printer, "palvex_printer_delete_block", error, [&](Session& session) {
    BlockName name;
    Outcome given = Names("palvex_printer_delete_block", name1, name2, &name);
    // A missing name ends the call here, before anything is asked of the printer.
    if (!given.Ok()) return given;
    return palvex::tasks::DeleteBlock(session, name);
  });
}

}  // extern "C"
