/**
 * @file palvex/palvex.h
 * @brief The library's C exports and result codes.
 *
 * palvex reads and writes the device information of a receipt printer. A host creates an
 * engine with Initialize(), handing it a port object (IPort, see palvex/port.h) that already
 * talks to one printer, drives it through the functions below, and ends it with Finalize().
 * Every function but Initialize() and Finalize() takes the engine handle first; a null
 * handle is the only invalid handle the library recognises.
 *
 * Include palvex/port.h to implement a port (or palvex/ports/port_open.h to open one of the
 * ports library's) and palvex/json_parser.h to use the documents that GetJOSNParser() and
 * GetBlockDataInfo() hand out; palvex/version.h gives the version.
 * This header compiles as C (C99 and later) and as C++.
 */
#ifndef PALVEX_PALVEX_H
#define PALVEX_PALVEX_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "palvex/version.h"

/**
 * @defgroup palvex_abi Calling convention
 * @brief How the exports are called and exported.
 *
 * On 32-bit Windows every function is `__stdcall` (the callee removes its arguments) and
 * exported undecorated at a fixed ordinal, given with each function. 64-bit Windows has one
 * calling convention: there the DLL exports the same names at the same ordinals. Elsewhere
 * the platform's C convention applies. Every argument takes one 32-bit slot on 32-bit
 * Windows; of an argument declared `uint8_t` only the low byte counts.
 * @{
 */

/** @def PALVEX_CALL
 *  Calling convention of the exports: `__stdcall` on 32-bit Windows, empty elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define PALVEX_CALL __stdcall
#else
#define PALVEX_CALL
#endif

/** @def PALVEX_API
 *  Visibility of the exports: imported from the DLL on Windows (define `PALVEX_STATIC` when
 *  linking the library statically), default visibility elsewhere. */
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

/** @} */

#ifdef __cplusplus
class IPort;
class IJSONParser;
class IPalvex;
extern "C" {
#else
/** The host's port object (palvex/port.h). */
typedef struct IPort IPort;
/** A JSON document of the engine (palvex/json_parser.h). */
typedef struct IJSONParser IJSONParser;
/** An engine; the host holds only its address, the engine handle. */
typedef struct IPalvex IPalvex;
#endif

/**
 * @defgroup palvex_results Result codes
 * @brief What every function returns, and what the caller should do about it.
 *
 * Every result code but IsLoad()'s truth value is a signed 32-bit integer: 1 is success,
 * failures are negative; 0 comes only from GetCommand() given a null handle.
 * palvex_result_text() turns a code into words, palvex_result_name() into its name. The
 * codes fall into five kinds:
 *
 * - **A bug in the caller**: #PALVEX_ERROR_INVALID_ARGUMENT, #PALVEX_ERROR_NO_ENGINE,
 *   #PALVEX_NO_ENGINE_COMMAND, #PALVEX_ERROR_UNSUPPORTED (a kind outside the accepted
 *   values), #PALVEX_ERROR_NO_PORT. Retrying the same call gives the same answer: fix the
 *   call.
 * - **The caller's buffer is too small**: #PALVEX_ERROR_BUFFER_TOO_SMALL; the size output,
 *   if any, already holds the size needed. Allocate it and call again.
 * - **The printer refused**: #PALVEX_ERROR_WRITE_REFUSED, #PALVEX_ERROR_MODE_REFUSED. The
 *   printer understood the request and said no; check what was sent and the printer's state.
 * - **The printer's answer was unusable, or there is nothing to work on**:
 *   #PALVEX_ERROR_MALFORMED, #PALVEX_ERROR_NO_DATA, #PALVEX_ERROR_NOT_FOUND.
 * - **The port failed**: #PALVEX_ERROR_PORT_UNAVAILABLE, #PALVEX_ERROR_PORT_STATE,
 *   #PALVEX_ERROR_PORT_IO, #PALVEX_ERROR_PORT_ABORTED; and the **time-out**
 *   #PALVEX_ERROR_TIMEOUT. Check the connection, then retry the operation. palvex/port.h
 *   lists which port status gives which code.
 *
 * A failed exchange with the printer returns only when its time-out has passed (see each
 * function); against a silent printer Load() takes about 30 s and at most about 95 s.
 *
 * An answer, all its blocks together, has the function's wait. An answer that can be large
 * (device information, the block list, a block read) has besides 4 ms for each answer
 * byte received so far (a floor of 250 bytes/s; a 9600-baud line carries about 960); the
 * few-byte answers of writes, stores, deletes and mode changes keep their plain wait, so a
 * printer that babbles fast without ending one is given up after that wait. A printer that
 * keeps an answer going more slowly than that (endless "more blocks follow" blocks, a
 * trickle of bytes, or pauses before each block longer than 4 ms per byte of it) is given
 * up with #PALVEX_ERROR_TIMEOUT: the answer did not come in time, though what came was
 * well formed. The byte bounds (32 MiB for device information and the block list,
 * 4 * bufferSize + 1 MiB for GetBlockData(), a buffer under 16 MiB counted as 16 MiB)
 * still end a faster one with #PALVEX_ERROR_MALFORMED, so no answer lasts longer than its
 * wait plus 4 ms per byte of its bound, and a genuine one on the slowest line is read whole.
 *
 * A printer that sends an answer twice leaves the copy in front of the next answer. A
 * byte-for-byte copy of the last answer taken (its last block, if at most 64 KiB),
 * arriving before the first block of the next answer and not of the form that answer
 * has, is dropped, up to 4 copies, and the wait goes on: the operation reports what the
 * printer answered it, and a copy followed by nothing ends as silence does
 * (#PALVEX_ERROR_TIMEOUT). A sound printer never sends such a copy, so its exchanges are
 * the same as without this rule. A copy of the form the answer has (the answers of two
 * writes, stores or deletes in a row, of ModeOut() then ModeIn(), or of two blocks of a
 * longer answer) cannot be told from the answer and is taken as it: telling them apart
 * would need a read before each request, which every host would see. A printer that
 * repeats its answers is broken; it should be mended, not relied on.
 * @{
 */

/** Result codes. */
enum PalvexResult {
  /** Success. */
  PALVEX_SUCCESS = 1,
  /** GetCommand()'s answer to a null engine handle (and nowhere else): a caller bug. */
  PALVEX_NO_ENGINE_COMMAND = 0,
  /** The port is not in a state to carry the exchange (not open, closed). Open or reset
   *  the port, then retry. */
  PALVEX_ERROR_PORT_STATE = -45,
  /** Sending or receiving failed on the line. Check the cable or connection, then retry. */
  PALVEX_ERROR_PORT_IO = -50,
  /** The printer cannot be reached or has gone (no device, connection refused or lost).
   *  Check that it is switched on and connected, then retry. */
  PALVEX_ERROR_PORT_UNAVAILABLE = -60,
  /** The printer did not answer in time. Check that it is switched on, connected and not
   *  busy printing, then retry. */
  PALVEX_ERROR_TIMEOUT = -64,
  /** The port ended a send. Retry; if it persists, check the port. */
  PALVEX_ERROR_PORT_ABORTED = -71,
  /** A caller bug: a required pointer is null, a length 0, a key empty, a document kind out
   *  of range, a request too long for its command; or a JSON member on a key path has the
   *  wrong type (a string was expected). Also a port's complaint about its arguments. */
  PALVEX_ERROR_INVALID_ARGUMENT = -5000,
  /** The caller's buffer is too small; a size output holds the size needed. Allocate that
   *  much and call again. */
  PALVEX_ERROR_BUFFER_TOO_SMALL = -5001,
  /** The engine was created without a port object: create it with one. */
  PALVEX_ERROR_NO_PORT = -5002,
  /** The printer refused the write (its answer did not begin with "0"). Check the values
   *  written; the printer's state is unchanged. */
  PALVEX_ERROR_WRITE_REFUSED = -5003,
  /** Nothing to work on: the printer's answer carried no data, nothing is loaded (call
   *  Load() first), or a document is empty. */
  PALVEX_ERROR_NO_DATA = -6000,
  /** The printer refused to enter or leave its setting mode. It may be busy; retry later. */
  PALVEX_ERROR_MODE_REFUSED = -6001,
  /** The printer's answer, or a JSON text, is malformed. Retry; if it persists, the printer
   *  speaks another protocol or the line garbles bytes. */
  PALVEX_ERROR_MALFORMED = -9991,
  /** A key path names no member (check the key against the loaded document), or the
   *  printer's status answer was empty. */
  PALVEX_ERROR_NOT_FOUND = -9995,
  /** A caller bug: a null engine handle, or a null callback or context. Also the answer of
   *  ModeOut() and the block functions on an engine created without a port. */
  PALVEX_ERROR_NO_ENGINE = -9998,
  /** A kind outside the accepted values (a caller bug), or the port reported a failure of
   *  no known kind; also an operation cut short by memory exhaustion or by an exception
   *  thrown from the host's port object (the engine stays usable, and Load() still leaves
   *  the setting mode and ends the transfer). */
  PALVEX_ERROR_UNSUPPORTED = -9999
};

/** @} */

/** @addtogroup palvex_documents
 *  @{ */

/** Document kinds for GetJOSNParser(), SetDeviceInfo() and SetValue(). */
enum PalvexDocumentKind {
  PALVEX_DOCUMENT_DEVICE = 0, /**< the printer's device information, filled by Load() */
  PALVEX_DOCUMENT_CHANGE = 1, /**< the changes that SetDeviceInfo() sends */
  PALVEX_DOCUMENT_SCRATCH = 2 /**< the host's own; emptied each time it is fetched */
};

/** @} */

/** @addtogroup palvex_commands
 *  @{ */

/** Kinds for GetCommand(). */
enum PalvexCommandKind {
  PALVEX_COMMAND_MODE_IN = 0,      /**< enter the setting mode (12 bytes) */
  PALVEX_COMMAND_MODE_OUT = 1,     /**< leave the setting mode (12 bytes) */
  PALVEX_COMMAND_DEVICE_INFO = 50, /**< write device information around given bytes */
  PALVEX_COMMAND_BLOCK_DATA = 51   /**< store a block (data: BlockCommandParams) */
};

/** The record that GetCommand()'s data points to for #PALVEX_COMMAND_BLOCK_DATA: six
 *  consecutive fields; on 32-bit Windows each is 32 bits. No field may be null or 0. */
typedef struct BlockCommandParams {
  const char *name1;        /**< the block's first name (no terminating zero needed) */
  uint32_t name1Length;     /**< its length in bytes */
  const char *name2;        /**< the block's second name */
  uint32_t name2Length;     /**< its length in bytes */
  const uint8_t *blockData; /**< the block's bytes */
  uint32_t blockDataLength; /**< their count */
} BlockCommandParams;

/** @} */

/**
 * @defgroup palvex_engine Engine life
 * @brief Creating and destroying an engine.
 *
 * Threads: the library starts none and calls nothing back. Operations that talk to the
 * printer or touch the documents take the engine's re-entrant lock, so one engine serves
 * one such call at a time, for as long as the call waits on the printer; distinct engines
 * share nothing and may be used from different threads at once.
 * @{
 */

/** A host function registered with RegisterCallback(). The library stores it and never
 *  calls it. */
typedef void(PALVEX_CALL *PalvexCallback)(void *context);

/** Creates an engine bound to the host's port object. Ordinal 2.
 *
 *  The host owns the port and keeps it usable until Finalize() has returned; the engine
 *  never destroys it.
 *  @param[in] port the port object, or null for an engine without a port (Load() then answers
 *             #PALVEX_ERROR_NO_PORT; GetCommand() still works).
 *  @return the engine handle; null only when there is no memory for the engine. */
PALVEX_API IPalvex *PALVEX_CALL Initialize(IPort *port);

/** Destroys an engine and clears the host's handle variable. Ordinal 3.
 *
 *  Invalidates every document handed out. Must not run at the same time as another call on
 *  the engine. The port object is not touched.
 *  @param[in,out] handle address of the variable holding the engine handle; null there afterwards.
 *                 Nothing happens for a null address or a variable holding null. */
PALVEX_API void PALVEX_CALL Finalize(IPalvex **handle);

/** Stores a callback and its context. Ordinal 4. The callback is never called.
 *  @param[in] engine the engine handle.
 *  @param[in] callback the host function; required.
 *  @param[in] context passed to nothing; required.
 *  @retval PALVEX_SUCCESS stored.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle, callback or context; the stored pair is
 *          unchanged. */
PALVEX_API int32_t PALVEX_CALL RegisterCallback(IPalvex *engine, PalvexCallback callback,
                                                void *context);

/** Clears the stored callback. Ordinal 5.
 *  @param[in] engine the engine handle.
 *  @retval PALVEX_SUCCESS cleared, also when none was stored.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle. */
PALVEX_API int32_t PALVEX_CALL UnregisterCallback(IPalvex *engine);

/** @} */

/**
 * @defgroup palvex_documents Documents and values
 * @brief The engine's JSON documents and the values in them, by key path.
 *
 * An engine keeps a device document (what Load() read), a change document (what
 * SetDeviceInfo() sends), a scratch document and a block-information document. Key paths
 * are member names separated by "/" (see palvex/json_parser.h). None of these functions
 * talks to the printer.
 * @{
 */

/** Hands out one of the engine's documents. Ordinal 19.
 *
 *  A missing device or change document is created with "FormatName" = "QK-Form" and
 *  "Rev" = "1"; every change-document fetch adds these two again where the host removed
 *  them; the scratch document is emptied on every fetch. The engine owns the document:
 *  never destroy it. The device document's address is valid until the next Load() or
 *  Unload(), the change document's until SetDeviceInfo() with kind 1, the scratch
 *  document's until Finalize(). Takes the engine lock while it picks the document; the
 *  document itself has no lock (see palvex/json_parser.h).
 *  @param[in] engine the engine handle.
 *  @param[in] documentKind a #PalvexDocumentKind.
 *  @param[out] parser receives the document's address.
 *  @retval PALVEX_SUCCESS the address is stored.
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT null @p parser.
 *  @retval PALVEX_ERROR_UNSUPPORTED another kind; @p *parser unchanged.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle. */
PALVEX_API int32_t PALVEX_CALL GetJOSNParser(IPalvex *engine, uint32_t documentKind,
                                             IJSONParser **parser);

/** Discards the device document; its address becomes invalid. Ordinal 20. Does nothing
 *  for a null handle.
 *  @param[in] engine the engine handle. */
PALVEX_API void PALVEX_CALL Unload(IPalvex *engine);

/** Tells whether device information is loaded. Ordinal 7.
 *  @param[in] engine the engine handle.
 *  @return true when a device document with three or more top-level members is present;
 *          false otherwise and for a null handle. One byte: declare it as a one-byte
 *          boolean. */
PALVEX_API bool PALVEX_CALL IsLoad(IPalvex *engine);

/** Gives the size of a string of the device document. Ordinal 8.
 *  @param[in] engine the engine handle.
 *  @param[in] key the key path ("/"-separated; exactly @p keyLength bytes).
 *  @param[in] keyLength number of key bytes; not 0.
 *  @param[out] length receives the string's length + 1 (the terminating zero); 0 for an empty
 *              string, and after a failure.
 *  @retval PALVEX_SUCCESS @p *length holds the size.
 *  @retval PALVEX_ERROR_NO_DATA nothing is loaded: call Load() first.
 *  @retval PALVEX_ERROR_NOT_FOUND the key path names no member.
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer, @p keyLength 0, or the value is
 *          not a string.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle. */
PALVEX_API int32_t PALVEX_CALL GetValueLength(IPalvex *engine, const char *key, uint32_t keyLength,
                                              uint32_t *length);

/** Copies a string of the device document, zero terminated. Ordinal 9.
 *  @param[in] engine the engine handle.
 *  @param[in] key the key path (exactly @p keyLength bytes).
 *  @param[in] keyLength number of key bytes.
 *  @param[out] buffer receives the string; cleared first (all @p bufferSize bytes).
 *  @param[in] bufferSize capacity of @p buffer; GetValueLength() tells what is needed.
 *  @retval PALVEX_SUCCESS copied.
 *  @retval PALVEX_ERROR_BUFFER_TOO_SMALL the string and its zero do not fit; the buffer
 *          stays zero.
 *  @retval PALVEX_ERROR_NO_DATA nothing is loaded: call Load() first.
 *  @retval PALVEX_ERROR_NOT_FOUND the key path names no member.
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer, or the value is not a string.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle. */
PALVEX_API int32_t PALVEX_CALL GetValue(IPalvex *engine, const char *key, uint32_t keyLength,
                                        char *buffer, uint32_t bufferSize);

/** Stores a string at a key path of a document, replacing a string there or creating the
 *  members on the way. Ordinal 12.
 *  @param[in] engine the engine handle.
 *  @param[in] key the key path (exactly @p keyLength bytes).
 *  @param[in] keyLength number of key bytes.
 *  @param[in] value the string (exactly @p valueLength bytes).
 *  @param[in] valueLength number of value bytes; 0 for an empty string.
 *  @param[in] documentKind a #PalvexDocumentKind; usually #PALVEX_DOCUMENT_CHANGE, to be
 *             sent with SetDeviceInfo(). The document is fetched as GetJOSNParser() does,
 *             so #PALVEX_DOCUMENT_SCRATCH is emptied before the value goes in.
 *  @retval PALVEX_SUCCESS stored.
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer, a kind out of range, or a member
 *          on the way holds no object, or the member holds something other than a string.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle. */
PALVEX_API int32_t PALVEX_CALL SetValue(IPalvex *engine, const char *key, uint32_t keyLength,
                                        const char *value, uint32_t valueLength,
                                        uint32_t documentKind);

/** @} */

/**
 * @defgroup palvex_printer Device information and setting mode
 * @brief Reading and writing the printer's device information.
 *
 * These functions talk to the printer and hold the engine lock while they wait. A copy of
 * the answer before, in front of theirs, is dropped (see @ref palvex_results).
 * @{
 */

/** Reads the printer's device information into the device document. Ordinal 6.
 *
 *  Resets the printer, enters the setting mode (ModeIn()), requests the information
 *  (waiting up to 60 s for it), and leaves the setting mode (ModeOut()) whatever happened.
 *  Device documents handed out before are invalid afterwards; after a failure there is no
 *  device document. Against a silent printer it takes about 30 s; at most about 95 s.
 *  @param[in] engine the engine handle.
 *  @param[in] extended 1 asks for the length-prefixed answer form; anything else the standard form.
 *  @retval PALVEX_SUCCESS loaded (IsLoad() tells whether it holds device information).
 *  @retval PALVEX_ERROR_NO_PORT the engine has no port.
 *  @retval PALVEX_ERROR_MODE_REFUSED the printer refused the setting mode.
 *  @retval PALVEX_ERROR_TIMEOUT no answer in time, or an answer kept going too slowly.
 *  @retval PALVEX_ERROR_NO_DATA the answer carried no data.
 *  @retval PALVEX_ERROR_MALFORMED the answer or its JSON text is malformed, or the answer
 *          passed 32 MiB (a printer that never stops).
 *  @retval PALVEX_ERROR_NO_ENGINE null handle.
 *  @return a port failure code (#PALVEX_ERROR_PORT_IO and the like) when the port failed,
 *          also when its BeginTransfer() refused (then nothing is sent). */
PALVEX_API int32_t PALVEX_CALL Load(IPalvex *engine, uint8_t extended);

/** Switches the printer into its setting mode. Ordinal 10. Retries for up to 15 s.
 *  @param[in] engine the engine handle.
 *  @retval PALVEX_SUCCESS the printer is in its setting mode.
 *  @retval PALVEX_ERROR_MODE_REFUSED the printer refused.
 *  @retval PALVEX_ERROR_TIMEOUT no acceptance within 15 s (also for port failures and an
 *          engine without a port, since every attempt is retried).
 *  @retval PALVEX_ERROR_NO_DATA the answer carried no data.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle. */
PALVEX_API int32_t PALVEX_CALL ModeIn(IPalvex *engine);

/** Switches the printer out of its setting mode. Ordinal 11. Waits up to 15 s.
 *  @param[in] engine the engine handle.
 *  @retval PALVEX_SUCCESS the printer left its setting mode.
 *  @retval PALVEX_ERROR_MODE_REFUSED the printer refused.
 *  @retval PALVEX_ERROR_TIMEOUT no answer within 15 s.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle, or the engine has no port.
 *  @return a port failure code, #PALVEX_ERROR_NO_DATA or #PALVEX_ERROR_MALFORMED
 *          otherwise. */
PALVEX_API int32_t PALVEX_CALL ModeOut(IPalvex *engine);

/** Sends a document to the printer as new device information. Ordinal 13.
 *
 *  Waits up to 50 s for the printer's answer. With kind 1 the change document is discarded
 *  once it has been sent, whatever the answer, and also when it has no members; a failure
 *  before sending keeps it.
 *  @param[in] engine the engine handle.
 *  @param[in] documentKind #PALVEX_DOCUMENT_DEVICE or #PALVEX_DOCUMENT_CHANGE (the latter needs a
 *             loaded device document).
 *  @retval PALVEX_SUCCESS the printer accepted the document.
 *  @retval PALVEX_ERROR_WRITE_REFUSED the printer refused it.
 *  @retval PALVEX_ERROR_NO_PORT the engine has no port.
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT another kind, or kind 1 with nothing loaded.
 *  @retval PALVEX_ERROR_NO_DATA the document is empty, or the answer carried no data.
 *  @retval PALVEX_ERROR_TIMEOUT no answer within 50 s.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle.
 *  @return a port failure code or #PALVEX_ERROR_MALFORMED otherwise. */
PALVEX_API int32_t PALVEX_CALL SetDeviceInfo(IPalvex *engine, uint32_t documentKind);

/** @} */

/**
 * @defgroup palvex_blocks Data blocks
 * @brief Named blocks of data stored on the printer.
 *
 * A block is named by two byte strings (exactly the lengths given, no terminating zero
 * needed). These functions talk to the printer and hold the engine lock while they wait.
 * A copy of the answer before, in front of theirs, is dropped (see @ref palvex_results).
 * @{
 */

/** The largest block SetBlockData() stores: the command's 4-byte length field counts the
 *  block's length, both names' lengths and #PALVEX_BLOCK_COMMAND_BYTES, and that sum may be
 *  at most 0xFFFFFFFF; a larger block is refused with #PALVEX_ERROR_INVALID_ARGUMENT before
 *  anything is sent. */
enum PalvexBlockLimit {
  /** Bytes the length field counts besides the block and its names. */
  PALVEX_BLOCK_COMMAND_BYTES = 9
};

/** Stores a block under two names. Ordinal 14.
 *  @param[in] engine the engine handle.
 *  @param[in] name1 the first name; @p name1Length its length (not 0).
 *  @param[in] name1Length length of @p name1.
 *  @param[in] name2 the second name.
 *  @param[in] name2Length length of @p name2 (not 0).
 *  @param[in] blockData the block's bytes.
 *  @param[in] blockDataLength their count (not 0); the block is sent in one command.
 *  @param[in] timeout ms to wait for the printer's answer after sending; 0 for 10 s per whole MiB
 *             of the block, at least 10 s.
 *  @retval PALVEX_SUCCESS the printer stored the block.
 *  @retval PALVEX_ERROR_WRITE_REFUSED the printer refused it.
 *  @retval PALVEX_ERROR_TIMEOUT no answer within the wait.
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer or a length 0, or names and block
 *          too long for the command's 4-byte length field (#PALVEX_BLOCK_COMMAND_BYTES).
 *  @retval PALVEX_ERROR_NO_ENGINE null handle, or the engine has no port.
 *  @return a port failure code, #PALVEX_ERROR_NO_DATA or #PALVEX_ERROR_MALFORMED
 *          otherwise. */
PALVEX_API int32_t PALVEX_CALL SetBlockData(IPalvex *engine, const char *name1,
                                            uint32_t name1Length, const char *name2,
                                            uint32_t name2Length, const uint8_t *blockData,
                                            uint32_t blockDataLength, uint32_t timeout);

/** Reads a block. Ordinal 15. Waits 10 s per whole MiB of @p bufferSize (at least 10 s)
 *  for the block.
 *  @param[in] engine the engine handle.
 *  @param[in] name1 the first name.
 *  @param[in] name1Length length of @p name1 (not 0).
 *  @param[in] name2 the second name.
 *  @param[in] name2Length length of @p name2 (not 0).
 *  @param[out] buffer receives the block; cleared first.
 *  @param[in] bufferSize capacity of @p buffer (not 0).
 *  @param[out] dataLength receives the block's length.
 *  @param[in] raw 1 to have the printer send plain bytes; any other value for hexadecimal text,
 *             which the engine decodes.
 *  @retval PALVEX_SUCCESS the block is at the start of @p buffer.
 *  @retval PALVEX_ERROR_BUFFER_TOO_SMALL it does not fit: @p *dataLength holds the size
 *          needed and the buffer stays zero.
 *  @retval PALVEX_ERROR_NO_DATA no such block (the answer carried no data).
 *  @retval PALVEX_ERROR_TIMEOUT no answer within the wait, or an answer kept going too
 *          slowly.
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer or a length 0, or names too long for
 *          the request's 2-byte length field (about 64 KiB together).
 *  @retval PALVEX_ERROR_NO_ENGINE null handle, or the engine has no port.
 *  @return a port failure code or #PALVEX_ERROR_MALFORMED otherwise; the latter also for
 *          an answer of more than 4 * @p bufferSize + 1 MiB bytes, a @p bufferSize under
 *          16 MiB counted as 16 MiB (a printer that never stops). So a small buffer, whose
 *          wait is short, still learns the size of a block of up to about 32 MiB sent as
 *          hexadecimal text (64 MiB as plain bytes). */
PALVEX_API int32_t PALVEX_CALL GetBlockData(IPalvex *engine, const char *name1,
                                            uint32_t name1Length, const char *name2,
                                            uint32_t name2Length, uint8_t *buffer,
                                            uint32_t bufferSize, uint32_t *dataLength, uint8_t raw);

/** Deletes a block. Ordinal 16. Waits up to 10 s for the answer.
 *  @param[in] engine the engine handle.
 *  @param[in] name1 the first name.
 *  @param[in] name1Length length of @p name1 (not 0).
 *  @param[in] name2 the second name.
 *  @param[in] name2Length length of @p name2 (not 0).
 *  @retval PALVEX_SUCCESS deleted.
 *  @retval PALVEX_ERROR_WRITE_REFUSED the printer refused (for instance, no such block).
 *  @retval PALVEX_ERROR_TIMEOUT no answer within 10 s.
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT a null pointer or a length 0, or names too long for
 *          the request's 2-byte length field (about 64 KiB together).
 *  @retval PALVEX_ERROR_NO_ENGINE null handle, or the engine has no port.
 *  @return a port failure code, #PALVEX_ERROR_NO_DATA or #PALVEX_ERROR_MALFORMED
 *          otherwise. */
PALVEX_API int32_t PALVEX_CALL DeleteBlockData(IPalvex *engine, const char *name1,
                                               uint32_t name1Length, const char *name2,
                                               uint32_t name2Length);

/** Reads the printer's list of blocks, a JSON object, into the engine's block-information
 *  document. Ordinal 17. Makes up to five attempts; about 57.5 s against a silent printer.
 *  @param[in] engine the engine handle.
 *  @param[out] info receives the document's address, valid until Finalize(); its contents change
 *              with the next call.
 *  @retval PALVEX_SUCCESS the list is in the document.
 *  @retval PALVEX_ERROR_MALFORMED the list is not a JSON object (the document is empty),
 *          or the answer passed 32 MiB in all five attempts.
 *  @retval PALVEX_ERROR_NO_DATA the answer carried no data; @p *info unchanged.
 *  @retval PALVEX_ERROR_TIMEOUT no answer in five attempts (or answers kept going too
 *          slowly).
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT null @p info.
 *  @retval PALVEX_ERROR_NO_ENGINE null handle, or the engine has no port.
 *  @return a port failure code otherwise. */
PALVEX_API int32_t PALVEX_CALL GetBlockDataInfo(IPalvex *engine, IJSONParser **info);

/** @} */

/**
 * @defgroup palvex_commands Command building
 * @brief The bytes of a command, for a host that sends them by its own means.
 * @{
 */

/** Builds a command into a buffer without sending it. Ordinal 18. Takes no lock and may
 *  run at any time.
 *
 *  The buffer is cleared first (as many bytes as @p *size gives). A first call with a
 *  null buffer and capacity 0 answers #PALVEX_ERROR_BUFFER_TOO_SMALL with the length.
 *  @param[in] engine the engine handle.
 *  @param[in] kind a #PalvexCommandKind.
 *  @param[in] parameter the first data byte of a block command (kind 51).
 *  @param[in] data kind 50: the bytes to wrap; kind 51: a BlockCommandParams record.
 *  @param[in] dataLength kind 50: their count; kind 51: any non-zero value.
 *  @param[out] buffer receives the command's bytes.
 *  @param[in,out] size in: the capacity of @p buffer; out: the command's length.
 *  @retval PALVEX_SUCCESS the command is at the start of @p buffer.
 *  @retval PALVEX_ERROR_BUFFER_TOO_SMALL it does not fit; @p *size holds its length.
 *  @retval PALVEX_ERROR_INVALID_ARGUMENT null @p size, missing data, a record field 0, data
 *          too long for the command's 4-byte length field, or a null buffer large enough.
 *  @retval PALVEX_ERROR_UNSUPPORTED another kind.
 *  @retval PALVEX_NO_ENGINE_COMMAND null handle. */
PALVEX_API int32_t PALVEX_CALL GetCommand(IPalvex *engine, uint8_t kind, uint8_t parameter,
                                          const void *data, uint32_t dataLength, uint8_t *buffer,
                                          uint32_t *size);

/** @} */

/** @addtogroup palvex_results
 *  @{ */

/** Words for a result code, for a message to the user. Not an export: it is compiled into
 *  the caller, so it exists in every language binding that includes this header.
 *  @param[in] code a result code.
 *  @return static text; "unknown result code" for a value not listed. */
static inline const char *palvex_result_text(int32_t code) {
  switch (code) {
    case PALVEX_SUCCESS: return "success";
    case PALVEX_NO_ENGINE_COMMAND: return "no engine (null handle)";
    case PALVEX_ERROR_PORT_STATE: return "the port is not ready (not open or closed)";
    case PALVEX_ERROR_PORT_IO: return "sending or receiving failed on the port";
    case PALVEX_ERROR_PORT_UNAVAILABLE: return "the printer cannot be reached or has gone";
    case PALVEX_ERROR_TIMEOUT: return "the printer did not answer in time";
    case PALVEX_ERROR_PORT_ABORTED: return "the port ended the send";
    case PALVEX_ERROR_INVALID_ARGUMENT: return "invalid argument or a value of the wrong type";
    case PALVEX_ERROR_BUFFER_TOO_SMALL: return "the buffer is too small";
    case PALVEX_ERROR_NO_PORT: return "the engine has no port";
    case PALVEX_ERROR_WRITE_REFUSED: return "the printer refused the write";
    case PALVEX_ERROR_NO_DATA: return "no data: nothing loaded, an empty document or answer";
    case PALVEX_ERROR_MODE_REFUSED: return "the printer refused the setting mode change";
    case PALVEX_ERROR_MALFORMED: return "the printer's answer or a JSON text is malformed";
    case PALVEX_ERROR_NOT_FOUND: return "not found: no such key";
    case PALVEX_ERROR_NO_ENGINE: return "no engine, callback or context (null)";
    case PALVEX_ERROR_UNSUPPORTED: return "unsupported kind, or an unknown port failure";
    default: return "unknown result code";
  }
}

/** The name of a result code, as it is spelled in #PalvexResult, for logs and test output
 *  ("PALVEX_ERROR_TIMEOUT"). Not an export, like palvex_result_text().
 *  @param[in] code a result code.
 *  @return static text: the enumerator's name; "PALVEX_UNKNOWN_RESULT" for a value not
 *          listed. */
static inline const char *palvex_result_name(int32_t code) {
  switch (code) {
    case PALVEX_SUCCESS: return "PALVEX_SUCCESS";
    case PALVEX_NO_ENGINE_COMMAND: return "PALVEX_NO_ENGINE_COMMAND";
    case PALVEX_ERROR_PORT_STATE: return "PALVEX_ERROR_PORT_STATE";
    case PALVEX_ERROR_PORT_IO: return "PALVEX_ERROR_PORT_IO";
    case PALVEX_ERROR_PORT_UNAVAILABLE: return "PALVEX_ERROR_PORT_UNAVAILABLE";
    case PALVEX_ERROR_TIMEOUT: return "PALVEX_ERROR_TIMEOUT";
    case PALVEX_ERROR_PORT_ABORTED: return "PALVEX_ERROR_PORT_ABORTED";
    case PALVEX_ERROR_INVALID_ARGUMENT: return "PALVEX_ERROR_INVALID_ARGUMENT";
    case PALVEX_ERROR_BUFFER_TOO_SMALL: return "PALVEX_ERROR_BUFFER_TOO_SMALL";
    case PALVEX_ERROR_NO_PORT: return "PALVEX_ERROR_NO_PORT";
    case PALVEX_ERROR_WRITE_REFUSED: return "PALVEX_ERROR_WRITE_REFUSED";
    case PALVEX_ERROR_NO_DATA: return "PALVEX_ERROR_NO_DATA";
    case PALVEX_ERROR_MODE_REFUSED: return "PALVEX_ERROR_MODE_REFUSED";
    case PALVEX_ERROR_MALFORMED: return "PALVEX_ERROR_MALFORMED";
    case PALVEX_ERROR_NOT_FOUND: return "PALVEX_ERROR_NOT_FOUND";
    case PALVEX_ERROR_NO_ENGINE: return "PALVEX_ERROR_NO_ENGINE";
    case PALVEX_ERROR_UNSUPPORTED: return "PALVEX_ERROR_UNSUPPORTED";
    default: return "PALVEX_UNKNOWN_RESULT";
  }
}

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* PALVEX_PALVEX_H */
