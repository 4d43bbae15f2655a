/**
 * @file palvex/port.h
 * @brief The port object: implemented by the host, called by the engine.
 *
 * The engine reaches its printer only through this object. The host creates it, hands its
 * address to Initialize() and keeps it usable until Finalize() has returned; the engine never
 * destroys it. Calls come on the host's calling thread, one at a time per engine.
 *
 * The header compiles as C (C11) and as C++. C++ hosts derive from the class IPort; C hosts
 * fill a PalvexPortVtbl and point the first member of their IPort struct at it. Both have the
 * same binary layout.
 */
#ifndef PALVEX_PORT_H
#define PALVEX_PORT_H

#include <stddef.h>
#include <stdint.h>

#include "palvex/palvex.h"

/**
 * @defgroup palvex_port Port object
 * @brief The table of operations through which the engine talks to one printer.
 *
 * @section palvex_port_layout Binary layout
 * Code not compiled with ours (a 32-bit Windows host built by the platform's compiler)
 * implements this table, so slot n must be table entry n. Slot 0 stands for that compiler's
 * one-entry deleting destructor; it is declared as an ordinary function because GCC and Clang
 * would give a virtual destructor two entries and shift every later slot. The engine never
 * calls slot 0.
 *
 * On 32-bit Windows every slot uses the thiscall convention (object pointer in ECX, the
 * callee removes the other arguments), which is the default for C++ member functions of both
 * the platform's compiler and MinGW GCC. A C host marks its functions with PALVEX_THISCALL.
 * Elsewhere the object pointer is an ordinary first argument.
 *
 * @section palvex_port_c A port in C
 * @code
 * typedef struct MyPort {
 *   IPort port;   // first: its vtbl member points to the table
 *   int fd;
 * } MyPort;
 *
 * static uint32_t PALVEX_THISCALL MyRead(IPort *self, uint8_t *buffer, uint32_t size,
 *                                        uint32_t *count, uint32_t timeoutMs) {
 *   MyPort *me = (MyPort *)self;
 *   ...
 * }
 * static const PalvexPortVtbl kMyPortVtbl = {MyDestructor, MyRead, MyWrite,
 *                                            MyPrepareSend, MyBeginTransfer, MyEndTransfer};
 *
 * MyPort port = {{&kMyPortVtbl}, fd};
 * IPalvex *engine = Initialize(&port.port);
 * @endcode
 * @{
 */

/**
 * @def PALVEX_THISCALL
 * The calling convention of the port and document table slots: thiscall on 32-bit Windows
 * (`__attribute__((thiscall))` under GCC and Clang, `__thiscall` under the platform's
 * compiler), empty elsewhere. Put it on every function a C host places in a table; the
 * table declarations below carry it already. GCC warns (-Wattributes) that thiscall is
 * meant for class members when it meets the attribute on a C function, and applies it all
 * the same; a host built with GCC silences that warning with `-Wno-attributes`.
 */
#if defined(_WIN32) && !defined(_WIN64)
#if defined(_MSC_VER)
#define PALVEX_THISCALL __thiscall
#else
#define PALVEX_THISCALL __attribute__((thiscall))
#endif
#else
#define PALVEX_THISCALL
#endif

/**
 * @def PALVEX_STATIC_CHECK
 * A compile-time check of the table layout: a static assertion in C++ and C11, and before
 * C11 an array declaration whose size turns negative when the condition fails.
 */
#if defined(__cplusplus)
#define PALVEX_STATIC_CHECK(condition, message) static_assert(condition, message)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define PALVEX_STATIC_CHECK(condition, message) _Static_assert(condition, message)
#else
#define PALVEX_STATIC_CHECK(condition, message) \
  extern char palvex_layout_check[(condition) ? 1 : -1]
#endif

/**
 * @def PALVEX_TABLES_BEGIN
 * Opens the table declarations: GCC flags thiscall on function pointer types as meant for
 * class members (-Wattributes), yet applies it; the tables are declared that way on purpose.
 * @def PALVEX_TABLES_END
 * Closes the table declarations.
 */
#if defined(__GNUC__) && !defined(__clang__) && defined(_WIN32) && !defined(_WIN64)
#define PALVEX_TABLES_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wattributes\"")
#define PALVEX_TABLES_END _Pragma("GCC diagnostic pop")
#else
#define PALVEX_TABLES_BEGIN
#define PALVEX_TABLES_END
#endif

/** @} */

/**
 * @defgroup palvex_port_status Port status codes
 * @ingroup palvex_port
 * @brief What every port operation returns: 0 for success, the values below for failures.
 *
 * The engine turns a status into a result code (shown with each status) and reports that to
 * the host's caller. What a status means inside the port is the port's business: the names
 * say what the engine expects of each, and a port picks the nearest. Statuses outside this
 * list give #PALVEX_ERROR_UNSUPPORTED. palvex_port_status_text() turns a status into words,
 * palvex_port_status_name() into its name.
 * @{
 */

/** Unsigned 32-bit port status code. */
typedef uint32_t PalvexPortStatus;

/** Success. For Read(): the receive is complete. Result 1 (#PALVEX_SUCCESS). */
#define PALVEX_PORT_OK 0u
/** A failure of no kind listed below. Result #PALVEX_ERROR_UNSUPPORTED. */
#define PALVEX_PORT_FAILED 0x80000000u
/** The printer cannot be reached: no such device, connection refused, no permission.
 *  Result #PALVEX_ERROR_PORT_UNAVAILABLE. */
#define PALVEX_PORT_UNAVAILABLE 0x80000001u
/** The printer was reached and is gone: device removed, connection closed or reset.
 *  Result #PALVEX_ERROR_PORT_UNAVAILABLE. */
#define PALVEX_PORT_DISCONNECTED 0x80000002u
/** Read(): nothing (more) has come yet; the engine tries again while its time-out lasts,
 *  and gives #PALVEX_ERROR_TIMEOUT when it has run out. Other operations: the time given
 *  ran out. Result #PALVEX_ERROR_TIMEOUT. */
#define PALVEX_PORT_TIMEOUT 0x80000003u
/** The port is not in a state for the call (not open, already closed, a transfer not
 *  begun). Result #PALVEX_ERROR_PORT_STATE. */
#define PALVEX_PORT_STATE 0x80000004u
/** An input/output error of the line. Result #PALVEX_ERROR_PORT_IO. */
#define PALVEX_PORT_IO_ERROR 0x80000005u
/** Receiving failed. Result #PALVEX_ERROR_PORT_IO. */
#define PALVEX_PORT_READ_FAILED 0x80000006u
/** Write(): the port is busy; the engine tries again after 100 ms while its time-out lasts
 *  (then #PALVEX_ERROR_TIMEOUT). From other operations: result #PALVEX_ERROR_PORT_IO. */
#define PALVEX_PORT_BUSY 0x80000007u
/** Sending failed. Result #PALVEX_ERROR_PORT_IO. */
#define PALVEX_PORT_WRITE_FAILED 0x80000008u
/** Received bytes were lost (a buffer overran). Result #PALVEX_ERROR_PORT_IO. */
#define PALVEX_PORT_OVERRUN 0x80000009u
/** The line garbled bytes (a framing or parity error of a serial line).
 *  Result #PALVEX_ERROR_PORT_IO. */
#define PALVEX_PORT_LINE_ERROR 0x8000000Au
/** First of the statuses that give #PALVEX_ERROR_PORT_IO. */
#define PALVEX_PORT_IO_FIRST PALVEX_PORT_IO_ERROR
/** Last of the statuses that give #PALVEX_ERROR_PORT_IO. */
#define PALVEX_PORT_IO_LAST PALVEX_PORT_LINE_ERROR
/** Write(): the send has ended and is not to be tried again. Result
 *  #PALVEX_ERROR_PORT_ABORTED (#PALVEX_ERROR_TIMEOUT once the send's time-out has run
 *  out). */
#define PALVEX_PORT_ABORTED 0x8000000Bu
/** The port was given an argument it cannot use. Result #PALVEX_ERROR_INVALID_ARGUMENT. */
#define PALVEX_PORT_INVALID_ARGUMENT 0x8000000Cu
/** Read(): nothing more has come yet, like #PALVEX_PORT_TIMEOUT; when the engine's
 *  time-out runs out after part of an answer, the result is #PALVEX_ERROR_NO_DATA.
 *  Result #PALVEX_ERROR_NO_DATA. */
#define PALVEX_PORT_NO_DATA 0x8000000Du

/** @} */

#ifdef __cplusplus
extern "C" {
#endif

/** @addtogroup palvex_port_status
 *  @{ */

/** Words for a port status, for a message to the user or a port's log. Not an export: it is
 *  compiled into the caller, like palvex_result_text().
 *  @param[in] status a port status.
 *  @return static text; "unknown port status" for a value not listed. */
static inline const char *palvex_port_status_text(uint32_t status) {
  switch (status) {
    case PALVEX_PORT_OK: return "success";
    case PALVEX_PORT_FAILED: return "the port failed in a way of no listed kind";
    case PALVEX_PORT_UNAVAILABLE: return "the printer cannot be reached";
    case PALVEX_PORT_DISCONNECTED: return "the printer has gone (connection closed or reset)";
    case PALVEX_PORT_TIMEOUT: return "nothing has come yet, or the time ran out";
    case PALVEX_PORT_STATE: return "the port is not in a state for the call";
    case PALVEX_PORT_IO_ERROR: return "an input/output error of the line";
    case PALVEX_PORT_READ_FAILED: return "receiving failed";
    case PALVEX_PORT_BUSY: return "the port is busy";
    case PALVEX_PORT_WRITE_FAILED: return "sending failed";
    case PALVEX_PORT_OVERRUN: return "received bytes were lost (overrun)";
    case PALVEX_PORT_LINE_ERROR: return "the line garbled bytes (framing or parity)";
    case PALVEX_PORT_ABORTED: return "the send has ended";
    case PALVEX_PORT_INVALID_ARGUMENT: return "the port cannot use an argument";
    case PALVEX_PORT_NO_DATA: return "nothing more has come yet (no data)";
    default: return "unknown port status";
  }
}

/** The name of a port status, as its macro is spelled ("PALVEX_PORT_TIMEOUT"), for logs and
 *  test output. Not an export, like palvex_result_name().
 *  @param[in] status a port status.
 *  @return static text: the macro's name; "PALVEX_PORT_UNKNOWN_STATUS" for a value not
 *          listed. */
static inline const char *palvex_port_status_name(uint32_t status) {
  switch (status) {
    case PALVEX_PORT_OK: return "PALVEX_PORT_OK";
    case PALVEX_PORT_FAILED: return "PALVEX_PORT_FAILED";
    case PALVEX_PORT_UNAVAILABLE: return "PALVEX_PORT_UNAVAILABLE";
    case PALVEX_PORT_DISCONNECTED: return "PALVEX_PORT_DISCONNECTED";
    case PALVEX_PORT_TIMEOUT: return "PALVEX_PORT_TIMEOUT";
    case PALVEX_PORT_STATE: return "PALVEX_PORT_STATE";
    case PALVEX_PORT_IO_ERROR: return "PALVEX_PORT_IO_ERROR";
    case PALVEX_PORT_READ_FAILED: return "PALVEX_PORT_READ_FAILED";
    case PALVEX_PORT_BUSY: return "PALVEX_PORT_BUSY";
    case PALVEX_PORT_WRITE_FAILED: return "PALVEX_PORT_WRITE_FAILED";
    case PALVEX_PORT_OVERRUN: return "PALVEX_PORT_OVERRUN";
    case PALVEX_PORT_LINE_ERROR: return "PALVEX_PORT_LINE_ERROR";
    case PALVEX_PORT_ABORTED: return "PALVEX_PORT_ABORTED";
    case PALVEX_PORT_INVALID_ARGUMENT: return "PALVEX_PORT_INVALID_ARGUMENT";
    case PALVEX_PORT_NO_DATA: return "PALVEX_PORT_NO_DATA";
    default: return "PALVEX_PORT_UNKNOWN_STATUS";
  }
}

/** @} */

PALVEX_TABLES_BEGIN

/**
 * @brief The port table for C: one function pointer per slot, in slot order.
 * @ingroup palvex_port
 *
 * Each entry takes the port object first. The meaning of each slot, its arguments and the
 * statuses the engine relies on are documented with the class IPort's operation of the same
 * name.
 */
typedef struct PalvexPortVtbl {
  /** Slot 0: the host's deleting destructor; never called by the library.
   *  May be null. */
  void *(PALVEX_THISCALL *DeletingDestructor)(IPort *self, uint32_t flags);
  /** Slot 1: IPort::Read(). */
  PalvexPortStatus(PALVEX_THISCALL *Read)(IPort *self, uint8_t *buffer, uint32_t size,
                                          uint32_t *count, uint32_t timeoutMs);
  /** Slot 2: IPort::Write(). */
  PalvexPortStatus(PALVEX_THISCALL *Write)(IPort *self, const uint8_t *bytes, uint32_t count,
                                           uint32_t *written, uint32_t timeoutMs);
  /** Slot 3: IPort::PrepareSend(). */
  PalvexPortStatus(PALVEX_THISCALL *PrepareSend)(IPort *self);
  /** Slot 4: IPort::BeginTransfer(). */
  PalvexPortStatus(PALVEX_THISCALL *BeginTransfer)(IPort *self);
  /** Slot 5: IPort::EndTransfer(). */
  PalvexPortStatus(PALVEX_THISCALL *EndTransfer)(IPort *self);
} PalvexPortVtbl;

PALVEX_TABLES_END

#ifndef __cplusplus
/** The port object in C: its first member points to the table. A host's own port struct
 *  holds it as its first member, so that the two addresses are the same. */
struct IPort {
  const PalvexPortVtbl *vtbl; /**< the port's table of operations */
};
#endif

#ifdef __cplusplus
}
#endif

PALVEX_STATIC_CHECK(offsetof(PalvexPortVtbl, Read) == 1 * sizeof(void *), "port slot 1");
PALVEX_STATIC_CHECK(offsetof(PalvexPortVtbl, Write) == 2 * sizeof(void *), "port slot 2");
PALVEX_STATIC_CHECK(offsetof(PalvexPortVtbl, PrepareSend) == 3 * sizeof(void *), "port slot 3");
PALVEX_STATIC_CHECK(offsetof(PalvexPortVtbl, BeginTransfer) == 4 * sizeof(void *), "port slot 4");
PALVEX_STATIC_CHECK(offsetof(PalvexPortVtbl, EndTransfer) == 5 * sizeof(void *), "port slot 5");
PALVEX_STATIC_CHECK(sizeof(PalvexPortVtbl) == 6 * sizeof(void *), "port table of six slots");

#ifdef __cplusplus
/**
 * @brief The port object for C++ hosts: derive from it and implement slots 1 to 5.
 * @ingroup palvex_port
 *
 * Every operation returns a port status (@ref palvex_port_status). The engine calls Read()
 * and Write() with a time-out of 100 ms and pauses 100 ms between attempts; how long it goes
 * on trying is the operation's time-out (see palvex/palvex.h).
 */
class IPort {
 public:
  /** Slot 0: the host's deleting destructor. Never called by the library.
   *  @param[in] flags as the platform's compiler passes them.
   *  @return the object's address, as that compiler's destructors do. */
  virtual void *DeletingDestructor(uint32_t flags) = 0;

  /** Slot 1: hands over bytes received from the printer.
   *
   * A receive is a series of Read() calls that the engine joins; it ends at the first
   * status #PALVEX_PORT_OK. A byte-stream port (TCP, serial line, device file) has no message
   * boundaries: it returns #PALVEX_PORT_OK only once the bytes it has handed over end a
   * complete answer, and #PALVEX_PORT_TIMEOUT with what it has until then. The engine never
   * gives an incomplete answer a second chance. Before a send that follows an exchange which
   * ended without a complete answer, the engine also reads and drops what is left: until a
   * Read() hands over nothing or fails, at most 64 calls and about 1 s.
   *
   * @param[out] buffer where to copy the bytes.
   * @param[in] size capacity of @p buffer (65791 bytes).
   * @param[out] count receives how many bytes were copied; the engine sets it to 0 first.
   * @param[in] timeoutMs how long the port may wait for bytes: always 100.
   * @retval PALVEX_PORT_OK the bytes copied end the answer.
   * @retval PALVEX_PORT_TIMEOUT nothing more has come yet (@p count may be non-zero); the
   *         engine calls again after 100 ms while its time-out lasts.
   * @retval PALVEX_PORT_NO_DATA as #PALVEX_PORT_TIMEOUT.
   * @return any other status ends the receive with that status's result code; the bytes
   *         counted are then not taken. */
  virtual PalvexPortStatus Read(uint8_t *buffer, uint32_t size, uint32_t *count,
                                uint32_t timeoutMs) = 0;

  /** Slot 2: sends bytes to the printer.
   * @param[in] bytes the bytes to send.
   * @param[in] count how many (at most 0x400000; longer sends come in several calls).
   * @param[out] written receives how many bytes the port took; the engine sets it to 0 first and
   *             adds it up whatever the status.
   * @param[in] timeoutMs how long the port may wait: always 100.
   * @retval PALVEX_PORT_OK the bytes counted were taken; the engine sends the rest, if any.
   *         No byte taken counts as #PALVEX_PORT_BUSY.
   * @retval PALVEX_PORT_BUSY try again: the engine calls again after 100 ms while the send's
   *         time-out lasts.
   * @retval PALVEX_PORT_ABORTED the send ends.
   * @return any other status ends the send with that status's result code. */
  virtual PalvexPortStatus Write(const uint8_t *bytes, uint32_t count, uint32_t *written,
                                 uint32_t timeoutMs) = 0;

  /** Slot 3: called once before the first Write() of every send (also of the single 0x06
   *  byte that acknowledges a block of a longer answer).
   *  @retval PALVEX_PORT_OK go on; any other status ends the send with its result code. */
  virtual PalvexPortStatus PrepareSend() = 0;

  /** Slot 4: called by Load() before anything is sent.
   *  @retval PALVEX_PORT_OK go on; any other status ends Load() at once with its result
   *  code. */
  virtual PalvexPortStatus BeginTransfer() = 0;

  /** Slot 5: called by Load() at the end of every exchange that BeginTransfer() allowed,
   *  successful or not.
   *  @return a port status; Load() ignores it. */
  virtual PalvexPortStatus EndTransfer() = 0;

 protected:
  /** Not virtual: slot 0 stands for the destructor (see @ref palvex_port_layout). */
  ~IPort() = default;
};

PALVEX_STATIC_CHECK(sizeof(IPort) == sizeof(void *), "IPort holds its table pointer only");
#endif

#endif /* PALVEX_PORT_H */
