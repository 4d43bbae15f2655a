// Reads what the engine base keeps but no operation hands out: the stored callback pair
// and the bytes of the link's last receive (or the current block of a longer answer).
#ifndef PALVEX_TESTS_SUPPORT_ENGINE_PEER_H
#define PALVEX_TESTS_SUPPORT_ENGINE_PEER_H

#include "common/byte_buffer.h"
#include "link/engine_base.h"

struct EngineBasePeer {
  static PalvexCallback StoredCallback(const CEngineBase& engine) { return engine.callback; }
  static void* StoredCallbackContext(const CEngineBase& engine) { return engine.callbackContext; }
  static const ByteBuffer& ReceivedBytes(const CEngineBase& engine) { return engine.receiveBuffer; }
  /// The storage the receive buffer holds on to between transactions.
  static size_t ReceiveCapacity(const CEngineBase& engine) {
    return engine.receiveBuffer.Capacity();
  }
};

#endif  // PALVEX_TESTS_SUPPORT_ENGINE_PEER_H
