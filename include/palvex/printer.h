/**
 * @file palvex/printer.h
 * @brief The printer tasks for language bindings (library palvex_printer).
 *
 * The exports of palvex.h are exact but low-level: a host that drives them alone has to
 * re-create what the palvex tool does around them (the setting mode around writes, the
 * emptied change document, the block buffer that grows once). This C API gives every
 * language binding the tool's own tasks instead, over one opened printer.
 *
 * Link with palvex_printer (CMake target palvex::printer, pkg-config palvex-printer); it
 * brings palvex and palvex_ports along. This header compiles as C (C99 and later) and as
 * C++.
 */
#ifndef PALVEX_PRINTER_H
#define PALVEX_PRINTER_H

#include <stddef.h>
#include <stdint.h>

#include "palvex/palvex.h"

/**
 * @defgroup palvex_printer_tasks Printer tasks
 * @brief One opened printer and the tasks done on it, for language bindings.
 *
 * **Results.** Every function but palvex_printer_close(), palvex_printer_stop() and
 * palvex_printer_free() returns a result code of palvex.h (#PALVEX_SUCCESS or a negative
 * code) and fills the caller's error record, when one is given, on success as on failure.
 * No exception and no abort leaves these functions: memory exhaustion inside one is
 * #PALVEX_ERROR_UNSUPPORTED.
 *
 * **Output buffers.** One rule for every call: texts and bytes handed out are allocated by
 * the library and belong to the caller, who frees each with palvex_printer_free(). On
 * failure the output pointer is null, but for the reports of palvex_printer_apply() and
 * palvex_printer_restore(), which say what became of each key on failure too. Texts end in
 * a zero byte; bytes come with their count.
 *
 * **Setting mode.** Writes and block tasks run inside the printer's setting mode (unless
 * the printer was opened with #PALVEX_PRINTER_NO_MODE_SWITCH) and leave it on every way
 * out. A task whose closing ModeOut() failed reports its own result, and the ModeOut()'s
 * in PalvexPrinterError::modeOut: the printer may still be in its setting mode.
 *
 * **Threads.** The library starts no thread and calls nothing back. Each call blocks the
 * calling thread while the printer works (see the time-outs in palvex.h). One printer
 * serves one task at a time: a second thread's call on the same printer waits until the
 * first one's task is done, so that two tasks never share a setting mode. Distinct
 * printers share nothing and work side by side. palvex_printer_stop() may be called from
 * any thread; palvex_printer_close() must not run at the same time as another call on the
 * same printer.
 * @{
 */

/** @def PALVEX_PRINTER_API
 *  Visibility of this library's functions: default visibility, or nothing when
 *  `PALVEX_PRINTER_STATIC` is defined (the library linked statically). */
#if defined(PALVEX_PRINTER_STATIC)
#define PALVEX_PRINTER_API
#else
#define PALVEX_PRINTER_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** An opened printer: its port, an optional trace and the engine on it. */
typedef struct PalvexPrinter PalvexPrinter;

/** Where a failure lies (PalvexPrinterError::at), for a caller that answers each kind
 *  differently. */
enum PalvexPrinterFailedAt {
  /** Nothing failed. */
  PALVEX_PRINTER_AT_NONE = 0,
  /** The port address is of no known form or has a bad option (a caller bug). */
  PALVEX_PRINTER_AT_ADDRESS = 1,
  /** The port could not be opened (nobody listening, no such device, connect time-out). */
  PALVEX_PRINTER_AT_PORT_OPEN = 2,
  /** A file of this machine could not be written (the trace). */
  PALVEX_PRINTER_AT_LOCAL_FILE = 3,
  /** A library call failed: the printer, the port, a time-out, or the call's arguments. */
  PALVEX_PRINTER_AT_LIBRARY = 4,
  /** palvex_printer_stop() kept the call named in PalvexPrinterError::call from starting. */
  PALVEX_PRINTER_AT_STOPPED = 5,
  /** The printer's identity is not the one expected: a swapped unit, or an address that
   *  moved; nothing was changed. */
  PALVEX_PRINTER_AT_IDENTITY = 6,
  /** The wanted settings were refused before anything was written (a value that is not a
   *  string, a key path through a value that is not an object, a protected key). */
  PALVEX_PRINTER_AT_REFUSED = 7
};

/** Flags of palvex_printer_open(). */
enum PalvexPrinterFlags {
  /** Writes and block tasks run inside the setting mode (the default). */
  PALVEX_PRINTER_DEFAULT = 0,
  /** No ModeIn() and ModeOut() around writes and block tasks: the caller switches the mode
   *  itself (palvex_printer_mode_in()). */
  PALVEX_PRINTER_NO_MODE_SWITCH = 1
};

/** What a call came to. The texts are zero terminated and cut to their arrays; each is ""
 *  where there is nothing to say. */
typedef struct PalvexPrinterError {
  int32_t code;         /**< the result code, as returned */
  int32_t at;           /**< a #PalvexPrinterFailedAt */
  int32_t modeOut;      /**< the result of a closing ModeOut() that failed, else #PALVEX_SUCCESS */
  char name[64];        /**< the code's name, "PALVEX_ERROR_TIMEOUT" (palvex_result_name()) */
  char words[256];      /**< the code in words (palvex_result_text()) */
  char call[64];        /**< the step that failed: the library call ("DeleteBlockData", ...) */
  char doing[512];      /**< what was being done, in words ("deleting block LOGO/A") */
  char target[512];     /**< what the call was about: a key path, a block "NAME1/NAME2" */
  char detail[512];     /**< more words where there are any (why the port did not open) */
  char modeOutName[64]; /**< the name of PalvexPrinterError::modeOut */
} PalvexPrinterError;

/**
 * Opens the printer that a port address names (the addresses of palvex_port_open():
 * `sim`, `tcp://HOST[:PORT]`, `serial:DEVICE`, `file:PATH`, with their options).
 *
 * @param[in] address the port address, zero terminated.
 * @param[in] trace a file for a trace of every port call (emptied first), or null or ""
 *            for none.
 * @param[in] flags #PALVEX_PRINTER_DEFAULT or #PALVEX_PRINTER_NO_MODE_SWITCH.
 * @param[out] printer receives the opened printer, null on failure; close it with
 *             palvex_printer_close().
 * @param[out] error the error record, or null.
 * @retval PALVEX_SUCCESS the printer is open (its port is; nothing has been sent yet).
 * @retval PALVEX_ERROR_INVALID_ARGUMENT null @p address or @p printer, an address of no
 *         known form (at #PALVEX_PRINTER_AT_ADDRESS), or a trace file that cannot be
 *         written (#PALVEX_PRINTER_AT_LOCAL_FILE).
 * @retval PALVEX_ERROR_PORT_UNAVAILABLE, PALVEX_ERROR_TIMEOUT, PALVEX_ERROR_PORT_IO the port
 *         did not open (#PALVEX_PRINTER_AT_PORT_OPEN), as palvex_port_open() says.
 */
PALVEX_PRINTER_API int32_t palvex_printer_open(const char* address, const char* trace,
                                               uint32_t flags, PalvexPrinter** printer,
                                               PalvexPrinterError* error);

/** Ends the engine, then the trace, then closes the port, and frees the printer.
 *  @param[in] printer the printer; null is ignored. */
PALVEX_PRINTER_API void palvex_printer_close(PalvexPrinter* printer);

/** Asks the printer's tasks to stop, from any thread: the library call running now ends as
 *  it would, no further call starts but the ModeOut() that leaves the setting mode, and the
 *  task fails with #PALVEX_ERROR_PORT_ABORTED at #PALVEX_PRINTER_AT_STOPPED. Every later
 *  task on this printer fails the same way: close it.
 *  @param[in] printer the printer; null is ignored. */
PALVEX_PRINTER_API void palvex_printer_stop(PalvexPrinter* printer);

/** Frees a text or bytes that a call of this library handed out.
 *  @param[in] buffer the buffer; null is ignored. */
PALVEX_PRINTER_API void palvex_printer_free(void* buffer);

/**
 * Reads the device information (Load()) and hands it out as compact JSON text.
 *
 * @param[in] printer the printer.
 * @param[in] extended nonzero: the length-prefixed answer form (Load()'s form 1).
 * @param[out] json receives the text; free it with palvex_printer_free().
 * @param[out] error the error record, or null.
 * @return #PALVEX_SUCCESS or Load()'s failure; #PALVEX_ERROR_INVALID_ARGUMENT for a null
 *         @p printer or @p json.
 */
PALVEX_PRINTER_API int32_t palvex_printer_info(PalvexPrinter* printer, int32_t extended,
                                               char** json, PalvexPrinterError* error);

/**
 * Reads the device information, then the value at each key path ("Printer/Model").
 *
 * @param[in] printer the printer.
 * @param[in] keys @p count key paths, zero terminated.
 * @param[in] count the number of keys, at least 1.
 * @param[out] json receives a JSON array of the values in the order of @p keys: a string
 *             as a JSON string, anything else (an object, a number) as found; free it with
 *             palvex_printer_free().
 * @param[out] error the error record, or null; PalvexPrinterError::target names the key
 *             that failed.
 * @retval PALVEX_SUCCESS every value was read.
 * @retval PALVEX_ERROR_NOT_FOUND a key names no member.
 * @retval PALVEX_ERROR_INVALID_ARGUMENT a null argument, @p count 0 or an empty key.
 * @return otherwise Load()'s failure.
 */
PALVEX_PRINTER_API int32_t palvex_printer_get(PalvexPrinter* printer, const char* const* keys,
                                              size_t count, char** json, PalvexPrinterError* error);

/**
 * Writes changes to the device information: each value put at its key path in an emptied
 * change document (loading the device information first when nothing is loaded), sent
 * inside the setting mode.
 *
 * @param[in] printer the printer.
 * @param[in] keys @p count key paths, zero terminated, none empty.
 * @param[in] values @p count string values, zero terminated (may be "").
 * @param[in] count the number of changes, at least 1.
 * @param[out] error the error record, or null.
 * @retval PALVEX_SUCCESS the printer accepted the changes.
 * @retval PALVEX_ERROR_WRITE_REFUSED the printer refused them; it is unchanged.
 * @retval PALVEX_ERROR_INVALID_ARGUMENT a null argument, @p count 0, an empty key, or a
 *         key that runs through a value that is not an object.
 * @return otherwise the failure of Load(), ModeIn() or SetDeviceInfo().
 */
PALVEX_PRINTER_API int32_t palvex_printer_set(PalvexPrinter* printer, const char* const* keys,
                                              const char* const* values, size_t count,
                                              PalvexPrinterError* error);

/**
 * Lists the printer's blocks (GetBlockDataInfo()) inside the setting mode.
 *
 * @param[in] printer the printer.
 * @param[out] json receives the printer's list as compact JSON text,
 *             `{"Blocks":[{"Name1":..,"Name2":..,"Size":..},...]}`; free it with
 *             palvex_printer_free().
 * @param[out] error the error record, or null.
 * @return #PALVEX_SUCCESS or the failure of ModeIn() or GetBlockDataInfo().
 */
PALVEX_PRINTER_API int32_t palvex_printer_blocks(PalvexPrinter* printer, char** json,
                                                 PalvexPrinterError* error);

/**
 * Reads a block (GetBlockData()) inside the setting mode; a buffer of 1 MiB is offered
 * first and a larger block read once more into the size the engine reports.
 *
 * @param[in] printer the printer.
 * @param[in] name1 the block's first name, zero terminated.
 * @param[in] name2 its second name, zero terminated.
 * @param[in] raw nonzero: the plain-byte answer form instead of hexadecimal text.
 * @param[out] data receives the bytes (null for an empty block); free them with
 *             palvex_printer_free().
 * @param[out] size receives their count.
 * @param[out] error the error record, or null.
 * @return #PALVEX_SUCCESS or the failure of ModeIn() or GetBlockData() (a block that does
 *         not exist: #PALVEX_ERROR_NO_DATA).
 */
PALVEX_PRINTER_API int32_t palvex_printer_read_block(PalvexPrinter* printer, const char* name1,
                                                     const char* name2, int32_t raw, uint8_t** data,
                                                     size_t* size, PalvexPrinterError* error);

/**
 * Stores a block (SetBlockData()) inside the setting mode.
 *
 * @param[in] printer the printer.
 * @param[in] name1 the block's first name, zero terminated.
 * @param[in] name2 its second name, zero terminated.
 * @param[in] data the bytes; may be null when @p size is 0.
 * @param[in] size their count.
 * @param[in] timeoutMs the wait for the printer's answer; 0: 10 s per whole MiB, at least
 *            10 s.
 * @param[out] error the error record, or null.
 * @retval PALVEX_SUCCESS the printer stored the block.
 * @retval PALVEX_ERROR_WRITE_REFUSED the printer refused it.
 * @retval PALVEX_ERROR_INVALID_ARGUMENT a null argument, or a block larger than its names
 *         leave room for.
 * @return otherwise the failure of ModeIn() or SetBlockData().
 */
PALVEX_PRINTER_API int32_t palvex_printer_write_block(PalvexPrinter* printer, const char* name1,
                                                      const char* name2, const uint8_t* data,
                                                      size_t size, uint32_t timeoutMs,
                                                      PalvexPrinterError* error);

/**
 * Deletes a block (DeleteBlockData(), 10 s against a silent printer) inside the setting
 * mode.
 *
 * @param[in] printer the printer.
 * @param[in] name1 the block's first name, zero terminated.
 * @param[in] name2 its second name, zero terminated.
 * @param[out] error the error record, or null.
 * @return #PALVEX_SUCCESS or the failure of ModeIn() or DeleteBlockData().
 */
PALVEX_PRINTER_API int32_t palvex_printer_delete_block(PalvexPrinter* printer, const char* name1,
                                                       const char* name2,
                                                       PalvexPrinterError* error);

/** Enters the setting mode (ModeIn()), for work the caller does itself.
 *  @param[in] printer the printer.
 *  @param[out] error the error record, or null.
 *  @return #PALVEX_SUCCESS or ModeIn()'s failure (#PALVEX_ERROR_MODE_REFUSED, ...). */
PALVEX_PRINTER_API int32_t palvex_printer_mode_in(PalvexPrinter* printer,
                                                  PalvexPrinterError* error);

/** Leaves the setting mode (ModeOut()).
 *  @param[in] printer the printer.
 *  @param[out] error the error record, or null.
 *  @return #PALVEX_SUCCESS or ModeOut()'s failure. */
PALVEX_PRINTER_API int32_t palvex_printer_mode_out(PalvexPrinter* printer,
                                                   PalvexPrinterError* error);

/** How palvex_printer_apply() and palvex_printer_restore() treat the printer's settings. A
 *  zeroed record asks for the defaults: a real run, the default protected keys, the
 *  identity recorded at `Printer/SerialNumber` and not checked. */
typedef struct PalvexPrinterApplyOptions {
  /** Nonzero: a dry run; nothing is written, stored or deleted, and the report says what
   *  would change. */
  int32_t check;
  /** Nonzero: the protected keys change too (`protect` and the defaults are lifted). */
  int32_t includeProtected;
  /** `protectCount` shell globs on key paths (`*`, `?`, `[...]`; `*` also matches `/`; a
   *  pattern covers the keys below the path it matches) that replace the default protected
   *  keys, those below `Printer` and `Interface` (identity and network address); null or
   *  none: the defaults. A key that differs where a pattern matches is left alone and
   *  reported `protected`. */
  const char* const* protect;
  size_t protectCount; /**< the number of `protect` patterns */
  /** The key path of the printer's identity; null or "": `Printer/SerialNumber`. */
  const char* identityKey;
  /** The identity the printer must have, or null or "" for no check. A printer with
   *  another one is not changed: the call fails at #PALVEX_PRINTER_AT_IDENTITY. */
  const char* expectIdentity;
} PalvexPrinterApplyOptions;

/** Flags of palvex_printer_restore(). */
enum PalvexPrinterRestoreFlags {
  /** The settings and the blocks (the default). */
  PALVEX_PRINTER_RESTORE_ALL = 0,
  /** The settings only; the printer's blocks are left as they are. */
  PALVEX_PRINTER_RESTORE_SETTINGS_ONLY = 1,
  /** Also delete the printer's blocks that the backup does not hold. */
  PALVEX_PRINTER_RESTORE_PRUNE = 2
};

/**
 * Takes a backup: loads the device information, reads the list of blocks and, when the
 * list has the form `{"Blocks":[{"Name1":..,"Name2":..,"Size":N},...]}`, each block it
 * names, inside the setting mode. The text is the palvex tool's backup file (docs/settings.md
 * describes its members); when the list cannot be read or has another form, the backup
 * holds the settings alone, with `"blocksSaved":false` and `blocksNote` saying why, and
 * the call still succeeds.
 *
 * @param[in] printer the printer.
 * @param[in] identityKey the key path of the identity to record; null or "":
 *            `Printer/SerialNumber`.
 * @param[in] expectIdentity the identity the printer must have, or null or "" for no check.
 * @param[out] json receives the backup as JSON text; free it with palvex_printer_free().
 * @param[out] error the error record, or null.
 * @retval PALVEX_SUCCESS the backup was taken.
 * @retval PALVEX_ERROR_INVALID_ARGUMENT a null @p printer or @p json, or (at
 *         #PALVEX_PRINTER_AT_IDENTITY) a printer whose identity is not @p expectIdentity.
 * @return otherwise the failure of Load(), ModeIn() or the read of a listed block.
 */
PALVEX_PRINTER_API int32_t palvex_printer_backup(PalvexPrinter* printer, const char* identityKey,
                                                 const char* expectIdentity, char** json,
                                                 PalvexPrinterError* error);

/**
 * Applies a profile of wanted settings: loads the device information, compares each key,
 * writes the keys that differ (and are not protected) in one change document inside the
 * setting mode, loads again and verifies each one. When nothing differs nothing is sent,
 * so a second run of the same profile writes nothing.
 *
 * A profile is a JSON object of string values: a partial device document
 * (`{"Setting":{"Density":"5"}}`), a map of key path to value (`{"Setting/Density":"5"}`),
 * the two mixed, or a backup (its settings).
 *
 * @param[in] printer the printer.
 * @param[in] profile the profile's JSON text, zero terminated.
 * @param[in] options how to apply it, or null for the defaults.
 * @param[out] report receives the report as a JSON object, on success and, once the task
 *             has reached the printer, on failure too: `{"changed":BOOL,"ok":BOOL,
 *             "check":BOOL,"identity":..,"keys":[{"key":..,"outcome":..,"before":..,
 *             "after":..}],"leftInSettingMode":BOOL,"port":..,"error":..}`, each key
 *             `unchanged`, `changed`, `failed`, `would-change` or `protected`
 *             (docs/settings.md); null for an argument failure. Free it with
 *             palvex_printer_free().
 * @param[out] error the error record, or null.
 * @retval PALVEX_SUCCESS every key has its wanted value, or (a dry run) the report says
 *         which would change.
 * @retval PALVEX_ERROR_INVALID_ARGUMENT a null argument; at #PALVEX_PRINTER_AT_REFUSED a
 *         profile refused before anything was written (no JSON object, a value that is
 *         not a string, a key path given twice or through a value that is not an object
 *         on the printer); at #PALVEX_PRINTER_AT_IDENTITY a printer whose identity is not
 *         the one expected. Nothing was written.
 * @retval PALVEX_ERROR_WRITE_REFUSED the printer refused the changes, or a key read back
 *         with another value (`failed` in the report).
 * @return otherwise the failure of Load(), ModeIn() or SetDeviceInfo().
 */
PALVEX_PRINTER_API int32_t palvex_printer_apply(PalvexPrinter* printer, const char* profile,
                                                const PalvexPrinterApplyOptions* options,
                                                char** report, PalvexPrinterError* error);

/**
 * Restores a backup (the text of palvex_printer_backup()): applies its settings as
 * palvex_printer_apply() does, then, unless #PALVEX_PRINTER_RESTORE_SETTINGS_ONLY, stores
 * each of its blocks that the printer lacks or holds with other bytes (compared by
 * SHA-256), deletes with #PALVEX_PRINTER_RESTORE_PRUNE the printer's blocks that the backup
 * does not hold, and reads the list back to verify.
 *
 * @param[in] printer the printer.
 * @param[in] backup the backup's JSON text, zero terminated.
 * @param[in] options how to apply its settings, or null for the defaults; `check` also
 *            stores and deletes nothing.
 * @param[in] flags #PALVEX_PRINTER_RESTORE_ALL, or #PALVEX_PRINTER_RESTORE_SETTINGS_ONLY
 *            and #PALVEX_PRINTER_RESTORE_PRUNE or'ed.
 * @param[out] report receives the report as palvex_printer_apply() does, with
 *             `"blocks":[{"name1":..,"name2":..,"outcome":..}]` (`unchanged`, `stored`,
 *             `deleted`, `would-store`, `would-delete`, `failed`, `not-run`) and
 *             `blocksNote` when the blocks were left alone; free it with
 *             palvex_printer_free().
 * @param[out] error the error record, or null.
 * @retval PALVEX_SUCCESS the settings and blocks are as the backup has them (or, a dry
 *         run, the report says what would change).
 * @retval PALVEX_ERROR_INVALID_ARGUMENT a null argument; at #PALVEX_PRINTER_AT_REFUSED a
 *         text that is no backup of a known format, a block whose bytes do not match its
 *         digest, or settings refused as palvex_printer_apply() refuses them; at
 *         #PALVEX_PRINTER_AT_IDENTITY a printer whose identity is not the one expected.
 * @return otherwise the failure of a step: Load(), ModeIn(), SetDeviceInfo(), a block's
 *         read, store or delete.
 */
PALVEX_PRINTER_API int32_t palvex_printer_restore(PalvexPrinter* printer, const char* backup,
                                                  const PalvexPrinterApplyOptions* options,
                                                  uint32_t flags, char** report,
                                                  PalvexPrinterError* error);

#ifdef __cplusplus
}  // extern "C"
#endif

/** @} */

#endif /* PALVEX_PRINTER_H */
