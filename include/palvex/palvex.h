/*
 * palvex: read and write the device information of a receipt printer.
 *
 * A host creates an engine with Initialize, handing it a port object (IPort, see
 * palvex/port.h) that already talks to one printer, drives it through the functions
 * below, and ends it with Finalize. Every function but Initialize and Finalize takes the
 * engine handle first; a null handle is the only invalid handle the library recognises.
 *
 * Calling convention: on 32-bit Windows every function is __stdcall (the callee removes
 * its arguments) and is exported undecorated at a fixed ordinal (given with each
 * function). Elsewhere the platform's C convention applies. Arguments declared uint8_t
 * use only the low byte of their slot.
 *
 * Error policy. Every result code but IsLoad's truth value is a signed 32-bit integer:
 * 1 is success, failures are negative (palvex_result_text turns one into words).
 *  - A caller bug: PALVEX_ERROR_INVALID_ARGUMENT, PALVEX_ERROR_NO_ENGINE (null handle),
 *    PALVEX_ERROR_UNSUPPORTED (a kind outside the accepted values).
 *  - The caller's buffer is too small: PALVEX_ERROR_BUFFER_TOO_SMALL; the size output, if
 *    any, already holds the size needed.
 *  - The printer refused: PALVEX_ERROR_WRITE_REFUSED, PALVEX_ERROR_MODE_REFUSED.
 *  - The printer's answer was unusable: PALVEX_ERROR_MALFORMED, PALVEX_ERROR_NO_DATA.
 *  - The port failed: PALVEX_ERROR_PORT_* (see palvex/port.h for the status mapping).
 *  - Time-out: PALVEX_ERROR_TIMEOUT.
 *
 * Threads: the library starts none and calls nothing back. Operations that talk to the
 * printer or touch the documents take the engine's re-entrant lock, so one engine serves
 * one such call at a time; distinct engines share nothing.
 */
#ifndef PALVEX_PALVEX_H
#define PALVEX_PALVEX_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Calling convention of the exports. */
#if defined(_WIN32) && !defined(_WIN64)
#define PALVEX_CALL __stdcall
#else
#define PALVEX_CALL
#endif

/* Visibility of the exports. */
#if defined(PALVEX_STATIC)
#define PALVEX_API
#elif defined(_WIN32)
#if defined(PALVEX_BUILDING)
#define PALVEX_API __declspec(dllexport)
#else
#define PALVEX_API __declspec(dllimport)
#endif
#else
#define PALVEX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
class IPort;
class IJSONParser;
class IPalvex;
extern "C" {
#else
typedef struct IPort IPort;
typedef struct IJSONParser IJSONParser;
typedef struct IPalvex IPalvex;
#endif

/** Result codes. */
enum PalvexResult {
  PALVEX_SUCCESS = 1,
  /** GetCommand's answer to a null engine handle (and nowhere else). */
  PALVEX_NO_ENGINE_COMMAND = 0,
  /** The port reported status 0x80000004. */
  PALVEX_ERROR_PORT_STATE = -45,
  /** The port reported a status from 0x80000005 to 0x8000000A. */
  PALVEX_ERROR_PORT_IO = -50,
  /** The port reported status 0x80000001 or 0x80000002. */
  PALVEX_ERROR_PORT_UNAVAILABLE = -60,
  /** No answer within the time allowed (also the port's status 0x80000003). */
  PALVEX_ERROR_TIMEOUT = -64,
  /** The port ended a send (status 0x8000000B). */
  PALVEX_ERROR_PORT_ABORTED = -71,
  /** A required pointer is null, a length 0, a key empty, a kind out of range, or a JSON
   *  member on a key path has the wrong type (also port status 0x8000000C). */
  PALVEX_ERROR_INVALID_ARGUMENT = -5000,
  /** The caller's buffer is too small; a size output holds the size needed. */
  PALVEX_ERROR_BUFFER_TOO_SMALL = -5001,
  /** The engine has no port object. */
  PALVEX_ERROR_NO_PORT = -5002,
  /** The printer refused a write. */
  PALVEX_ERROR_WRITE_REFUSED = -5003,
  /** Nothing to work on: an answer without data, nothing loaded, an empty document
   *  (also port status 0x8000000D). */
  PALVEX_ERROR_NO_DATA = -6000,
  /** The printer refused to enter or leave its setting mode. */
  PALVEX_ERROR_MODE_REFUSED = -6001,
  /** A reply frame or a JSON text is malformed. */
  PALVEX_ERROR_MALFORMED = -9991,
  /** A key path names no member, a status answer was empty, or a function code is not
   *  supported by a command or reply. */
  PALVEX_ERROR_NOT_FOUND = -9995,
  /** Null engine handle, null callback or context, or no port object in the link. */
  PALVEX_ERROR_NO_ENGINE = -9998,
  /** A kind outside the accepted values, or a port status without a mapping. */
  PALVEX_ERROR_UNSUPPORTED = -9999
};

/** Document kinds for GetJOSNParser, SetDeviceInfo and SetValue. */
enum PalvexDocumentKind {
  PALVEX_DOCUMENT_DEVICE = 0,  /**< the printer's device information */
  PALVEX_DOCUMENT_CHANGE = 1,  /**< the changes that SetDeviceInfo sends */
  PALVEX_DOCUMENT_SCRATCH = 2  /**< emptied each time it is fetched */
};

/** Kinds for GetCommand. */
enum PalvexCommandKind {
  PALVEX_COMMAND_MODE_IN = 0,           /**< enter the setting mode (12 bytes) */
  PALVEX_COMMAND_MODE_OUT = 1,          /**< leave the setting mode (12 bytes) */
  PALVEX_COMMAND_DEVICE_INFO = 50,      /**< write device information around given bytes */
  PALVEX_COMMAND_BLOCK_DATA = 51        /**< store a block (data: BlockCommandParams) */
};

/** A host function registered with RegisterCallback. The library stores it and never
 *  calls it. */
typedef void(PALVEX_CALL *PalvexCallback)(void *context);

/** The record that GetCommand's data points to for PALVEX_COMMAND_BLOCK_DATA: six
 *  consecutive fields; on 32-bit Windows each is 32 bits. No field may be null or 0. */
typedef struct BlockCommandParams {
  const char *name1;
  uint32_t name1Length;
  const char *name2;
  uint32_t name2Length;
  const uint8_t *blockData;
  uint32_t blockDataLength;
} BlockCommandParams;

/** Ordinal 2. Creates an engine bound to the host's port object, which the host owns and
 *  keeps usable until Finalize has returned. A null port gives an engine without a port:
 *  Load answers PALVEX_ERROR_NO_PORT, GetCommand still works. Never returns null. */
PALVEX_API IPalvex *PALVEX_CALL Initialize(IPort *port);

/** Ordinal 3. Destroys the engine whose handle the variable at `handle` holds, then stores
 *  null there. Does nothing for a null address or a variable holding null. Invalidates
 *  every document handed out. Must not run at the same time as another call on the
 *  engine. The port object is not touched. */
PALVEX_API void PALVEX_CALL Finalize(IPalvex **handle);

/** Ordinal 4. Stores a callback and its context (both required, else
 *  PALVEX_ERROR_NO_ENGINE with the stored pair unchanged). The callback is never called. */
PALVEX_API int32_t PALVEX_CALL RegisterCallback(IPalvex *engine, PalvexCallback callback,
                                                void *context);

/** Ordinal 5. Clears the stored callback; 1 even when none was stored. */
PALVEX_API int32_t PALVEX_CALL UnregisterCallback(IPalvex *engine);

/** Ordinal 19. Stores in *parser the address of an engine document (kind 0 device,
 *  1 change, 2 scratch). A missing device or change document is created with
 *  "FormatName" = "QK-Form" and "Rev" = "1"; every kind 1 fetch adds these two again
 *  where the host removed them; kind 2 is emptied on every fetch. The engine owns the
 *  document: never destroy it. The device document's address is valid until the next
 *  Load or Unload, the change document's until SetDeviceInfo with kind 1, the scratch
 *  document's until Finalize. PALVEX_ERROR_INVALID_ARGUMENT for a null parser,
 *  PALVEX_ERROR_UNSUPPORTED for another kind (*parser unchanged). */
PALVEX_API int32_t PALVEX_CALL GetJOSNParser(IPalvex *engine, uint32_t documentKind,
                                             IJSONParser **parser);

/** Ordinal 6. Reads the printer's device information (a JSON text) into the device
 *  document: reset, enter the setting mode, request, leave the setting mode. extended 1
 *  asks for the length-prefixed answer form. Takes up to about 95 s against a silent
 *  printer. Device documents handed out before are invalid afterwards. */
PALVEX_API int32_t PALVEX_CALL Load(IPalvex *engine, uint8_t extended);

/** Ordinal 20. Discards the device document; its address becomes invalid. */
PALVEX_API void PALVEX_CALL Unload(IPalvex *engine);

/** Ordinal 7. True when a device document with three or more top-level members is
 *  present. One byte: declare it as a one-byte boolean. */
PALVEX_API bool PALVEX_CALL IsLoad(IPalvex *engine);

/** Ordinal 18. Builds a command (PalvexCommandKind) into buffer without sending it.
 *  *size is the capacity on entry and the command's length on return; a first call
 *  with a null buffer and capacity 0 answers PALVEX_ERROR_BUFFER_TOO_SMALL with the
 *  length. parameter is the first data byte of a block command; data and dataLength are
 *  the bytes to wrap (kind 50) or a BlockCommandParams record and a non-zero length
 *  (kind 51). Answers 0 to a null engine handle. */
PALVEX_API int32_t PALVEX_CALL GetCommand(IPalvex *engine, uint8_t kind, uint8_t parameter,
                                          const void *data, uint32_t dataLength,
                                          uint8_t *buffer, uint32_t *size);

/** Ordinal 10. Switches the printer into its setting mode; retries for up to 15 s. */
PALVEX_API int32_t PALVEX_CALL ModeIn(IPalvex *engine);

/** Ordinal 11. Switches the printer out of its setting mode; waits up to 15 s. */
PALVEX_API int32_t PALVEX_CALL ModeOut(IPalvex *engine);

/** Ordinal 13. Sends a document (kind 0 device, 1 change) to the printer as new device
 *  information; waits up to 50 s for its answer. With kind 1 the change document is
 *  discarded afterwards, whatever the outcome. Kind 1 needs a device document to exist
 *  (else PALVEX_ERROR_INVALID_ARGUMENT); PALVEX_ERROR_NO_PORT without a port. */
PALVEX_API int32_t PALVEX_CALL SetDeviceInfo(IPalvex *engine, uint32_t documentKind);

/** Ordinal 8. Stores in *length the size of the device document's string at the key
 *  path (keyLength bytes, "/"-separated), terminating zero included; 0 for an empty
 *  string. PALVEX_ERROR_NO_DATA when nothing is loaded. */
PALVEX_API int32_t PALVEX_CALL GetValueLength(IPalvex *engine, const char *key,
                                              uint32_t keyLength, uint32_t *length);

/** Ordinal 9. Copies the device document's string at the key path into buffer, zero
 *  terminated. The buffer is cleared first; PALVEX_ERROR_BUFFER_TOO_SMALL when the
 *  string and its zero do not fit. */
PALVEX_API int32_t PALVEX_CALL GetValue(IPalvex *engine, const char *key, uint32_t keyLength,
                                        char *buffer, uint32_t bufferSize);

/** Ordinal 12. Stores a string (valueLength bytes) at the key path of a document (kind
 *  0, 1 or 2), replacing a string there or creating the members on the way. */
PALVEX_API int32_t PALVEX_CALL SetValue(IPalvex *engine, const char *key, uint32_t keyLength,
                                        const char *value, uint32_t valueLength,
                                        uint32_t documentKind);

/** Ordinal 14. Stores a block under two names. timeout: ms to wait for the printer's
 *  answer, 0 for 10 s per whole MiB (at least 10 s). */
PALVEX_API int32_t PALVEX_CALL SetBlockData(IPalvex *engine, const char *name1,
                                            uint32_t name1Length, const char *name2,
                                            uint32_t name2Length, const uint8_t *blockData,
                                            uint32_t blockDataLength, uint32_t timeout);

/** Ordinal 15. Reads a block into buffer, which is cleared first; *dataLength receives its
 *  length. raw 1 receives plain bytes, any other value hexadecimal text that the engine
 *  decodes. PALVEX_ERROR_BUFFER_TOO_SMALL when the block does not fit (buffer left zero,
 *  *dataLength the size needed). */
PALVEX_API int32_t PALVEX_CALL GetBlockData(IPalvex *engine, const char *name1,
                                            uint32_t name1Length, const char *name2,
                                            uint32_t name2Length, uint8_t *buffer,
                                            uint32_t bufferSize, uint32_t *dataLength,
                                            uint8_t raw);

/** Ordinal 16. Deletes a block. */
PALVEX_API int32_t PALVEX_CALL DeleteBlockData(IPalvex *engine, const char *name1,
                                               uint32_t name1Length, const char *name2,
                                               uint32_t name2Length);

/** Ordinal 17. Reads the printer's list of blocks, a JSON object, into the engine's
 *  block-information document and stores its address in *info. The address stays valid
 *  until Finalize; its contents change with the next call. */
PALVEX_API int32_t PALVEX_CALL GetBlockDataInfo(IPalvex *engine, IJSONParser **info);

/** Words for a result code (static text; "unknown result code" for others). Not an
 *  export: it is compiled into the caller. */
static inline const char *palvex_result_text(int32_t code) {
  switch (code) {
    case PALVEX_SUCCESS: return "success";
    case PALVEX_NO_ENGINE_COMMAND: return "no engine (null handle)";
    case PALVEX_ERROR_PORT_STATE: return "port failure (status 0x80000004)";
    case PALVEX_ERROR_PORT_IO: return "port input/output failure";
    case PALVEX_ERROR_PORT_UNAVAILABLE: return "port unavailable";
    case PALVEX_ERROR_TIMEOUT: return "time-out: no answer in time";
    case PALVEX_ERROR_PORT_ABORTED: return "port ended the send";
    case PALVEX_ERROR_INVALID_ARGUMENT: return "invalid argument";
    case PALVEX_ERROR_BUFFER_TOO_SMALL: return "buffer too small";
    case PALVEX_ERROR_NO_PORT: return "engine has no port object";
    case PALVEX_ERROR_WRITE_REFUSED: return "printer refused the write";
    case PALVEX_ERROR_NO_DATA: return "no data";
    case PALVEX_ERROR_MODE_REFUSED: return "printer refused the setting mode change";
    case PALVEX_ERROR_MALFORMED: return "malformed reply or JSON text";
    case PALVEX_ERROR_NOT_FOUND: return "not found";
    case PALVEX_ERROR_NO_ENGINE: return "no engine or no port object";
    case PALVEX_ERROR_UNSUPPORTED: return "unsupported kind or port status";
    default: return "unknown result code";
  }
}

#ifdef __cplusplus
}
#endif

#endif /* PALVEX_PALVEX_H */
