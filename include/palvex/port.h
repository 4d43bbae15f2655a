// The port object: implemented by the host, called by the engine.
//
// The engine reaches its printer only through this object. The host creates it, hands
// its address to Initialize and keeps it usable until Finalize has returned; the engine
// never destroys it. Calls come on the host's calling thread, one at a time per engine.
//
// Binary layout: code not compiled with ours (a 32-bit Windows host built by the
// platform's compiler) implements this table, so slot n must be table entry n. Slot 0
// stands for that compiler's one-entry deleting destructor; it is declared as an ordinary
// function here because GCC and Clang would give a virtual destructor two entries and
// shift every later slot. The engine never calls slot 0.
#ifndef PALVEX_PORT_H
#define PALVEX_PORT_H

#include <cstdint>

#include "palvex/palvex.h"

/// Port status codes: what every IPort operation returns. 0 is success; the engine maps
/// the others to result codes (shown on the right).
enum : uint32_t {
  PALVEX_PORT_OK = 0,                         ///< success                     ->  1
  PALVEX_PORT_FAILED = 0x80000000u,           ///< unspecified failure         -> -9999
  PALVEX_PORT_UNAVAILABLE = 0x80000001u,      ///<                             -> -60
  PALVEX_PORT_UNAVAILABLE_2 = 0x80000002u,    ///<                             -> -60
  PALVEX_PORT_TIMEOUT = 0x80000003u,          ///< nothing (more) came yet     -> -64
  PALVEX_PORT_STATE = 0x80000004u,            ///<                             -> -45
  PALVEX_PORT_IO_FIRST = 0x80000005u,         ///< 0x80000005..0x8000000A      -> -50
  PALVEX_PORT_BUSY = 0x80000007u,             ///< Write: busy, try again      -> -50
  PALVEX_PORT_IO_LAST = 0x8000000Au,
  PALVEX_PORT_ABORTED = 0x8000000Bu,          ///< Write: the send has ended   -> -71
  PALVEX_PORT_INVALID_ARGUMENT = 0x8000000Cu, ///<                             -> -5000
  PALVEX_PORT_NO_DATA = 0x8000000Du,          ///< Read: nothing more yet      -> -6000
};

class IPort {
 public:
  /// Slot 0: the host's deleting destructor. Never called by the library.
  virtual void* DeletingDestructor(uint32_t flags) = 0;

  /// Slot 1. Copies at most `size` received bytes into `buffer` and stores how many in
  /// `*count` (the engine sets it to 0 first). Statuses the engine relies on: 0, the
  /// receive is complete; PALVEX_PORT_TIMEOUT or PALVEX_PORT_NO_DATA, nothing more has
  /// come yet (the engine retries while its time-out lasts). `*count` is honoured with
  /// these three; any other status ends the receive. `timeoutMs` is always 100.
  virtual uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) = 0;

  /// Slot 2. Writes up to `count` bytes (at most 0x400000) and stores how many it took
  /// in `*written` (the engine sets it to 0 first; it is added up with every status).
  /// Statuses: 0, the bytes given were taken; PALVEX_PORT_BUSY, try again after 100 ms;
  /// PALVEX_PORT_ABORTED, the send ends. `timeoutMs` is always 100.
  virtual uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                         uint32_t timeoutMs) = 0;

  /// Slot 3. Called once before the first Write of every send; non-zero ends the send.
  virtual uint32_t PrepareSend() = 0;

  /// Slot 4. Called by Load before anything is sent; non-zero ends Load at once.
  virtual uint32_t BeginTransfer() = 0;

  /// Slot 5. Called by Load at the end of every exchange that BeginTransfer allowed.
  virtual uint32_t EndTransfer() = 0;

 protected:
  ~IPort() = default;
};

#endif  // PALVEX_PORT_H
