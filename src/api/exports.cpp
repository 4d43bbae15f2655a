// The exported functions: answer a null handle, otherwise forward to the engine and
// return its result unchanged. No exception leaves the library: one that escapes an
// operation (memory exhaustion) is answered as an unspecified failure.
#include <new>

#include "engine/palvex_engine.h"
#include "palvex/palvex.h"
#include "platform/clock.h"

namespace {

// Shared path of the entry points that take an engine and return a value. The operation gets the
// engine by reference, so it runs only for a non-null handle. Callers name Result explicitly,
// which lets both fallback constants convert to it instead of having to match during deduction.
template <typename Result, typename Operation>
Result Forward(IPalvex* engine, Result nullAnswer, Result failure, Operation operation) {
  // Must come before `*engine`: dereferencing a null pointer is undefined behaviour, which the
  // catch below could not turn into an answer.
  if (engine == nullptr) return nullAnswer;
  try {
    return operation(*engine);
  } catch (...) {
    // Nothing is rolled back here: state and output arguments stay as the operation left them when
    // it threw.
    return failure;
  }
}

// Fixes both fallback answers for operations that return a status code. PALVEX_ERROR_UNSUPPORTED
// does not prove that something was thrown, because ordinary code returns it too, as
// CBaseCommand::Build does.
template <typename Operation>
int32_t ForwardCode(IPalvex* engine, Operation operation) {
  return Forward<int32_t>(engine, PALVEX_ERROR_NO_ENGINE, PALVEX_ERROR_UNSUPPORTED, operation);
}

}  // namespace

extern "C" {

// The caller owns the engine returned and ends it with Finalize. `port` goes to the constructor
// unchecked. If the constructor throws, the new expression frees the storage before the catch
// answers null, and the functions below accept that null as a handle.
PALVEX_API IPalvex* PALVEX_CALL Initialize(IPort* port) {
  try {
    return new CPalvex(port, MakeSystemClock());
  } catch (...) {
    return nullptr;  // only when memory is exhausted
  }
}

// Takes the address of the caller's handle so that it can be cleared after the delete: a second
// call with the same variable then returns at the first check. Other copies of the pointer are not
// cleared and must not be used afterwards.
PALVEX_API void PALVEX_CALL Finalize(IPalvex** handle) {
  if (handle == nullptr || *handle == nullptr) return;
  delete *handle;
  *handle = nullptr;
}

PALVEX_API int32_t PALVEX_CALL RegisterCallback(IPalvex* engine, PalvexCallback callback,
                                                void* context) {
  return ForwardCode(engine, [&](IPalvex& e) { return e.RegisterCallback(callback, context); });
}

PALVEX_API int32_t PALVEX_CALL UnregisterCallback(IPalvex* engine) {
  return ForwardCode(engine, [&](IPalvex& e) { return e.UnregisterCallback(); });
}

// On a null handle `parser` is not written, so the caller must look at the result before reading
// the pointer.
PALVEX_API int32_t PALVEX_CALL GetJOSNParser(IPalvex* engine, uint32_t documentKind,
                                             IJSONParser** parser) {
  return ForwardCode(engine, [&](IPalvex& e) { return e.GetJOSNParser(documentKind, parser); });
}

PALVEX_API int32_t PALVEX_CALL Load(IPalvex* engine, uint8_t extended) {
  return ForwardCode(engine, [&](IPalvex& e) { return e.Load(extended); });
}

// Written out by hand because Forward needs fallback values, and a void result has none. A null
// handle and a thrown exception both return silently, so the caller learns of neither.
PALVEX_API void PALVEX_CALL Unload(IPalvex* engine) {
  if (engine == nullptr) return;
  try {
    engine->Unload();
  } catch (...) {
  }
}

// The answer false covers three cases: no engine, an exception, and an engine that answers false.
PALVEX_API bool PALVEX_CALL IsLoad(IPalvex* engine) {
  return Forward<bool>(engine, false, false, [](IPalvex& e) { return e.IsLoad(); });
}

PALVEX_API int32_t PALVEX_CALL GetCommand(IPalvex* engine, uint8_t kind, uint8_t parameter,
                                          const void* data, uint32_t dataLength, uint8_t* buffer,
                                          uint32_t* size) {
  // Calls Forward directly because a null handle is answered with PALVEX_NO_ENGINE_COMMAND here,
  // which ForwardCode cannot give.
  return Forward<int32_t>(engine, PALVEX_NO_ENGINE_COMMAND, PALVEX_ERROR_UNSUPPORTED,
                          [&](IPalvex& e) {
                            return e.GetCommand(kind, parameter, data, dataLength, buffer, size);
                          });
}

PALVEX_API int32_t PALVEX_CALL ModeIn(IPalvex* engine) {
  return ForwardCode(engine, [](IPalvex& e) { return e.ModeIn(); });
}

PALVEX_API int32_t PALVEX_CALL ModeOut(IPalvex* engine) {
  return ForwardCode(engine, [](IPalvex& e) { return e.ModeOut(); });
}

PALVEX_API int32_t PALVEX_CALL SetDeviceInfo(IPalvex* engine, uint32_t documentKind) {
  return ForwardCode(engine, [&](IPalvex& e) { return e.SetDeviceInfo(documentKind); });
}

PALVEX_API int32_t PALVEX_CALL GetValueLength(IPalvex* engine, const char* key, uint32_t keyLength,
                                              uint32_t* length) {
  return ForwardCode(engine, [&](IPalvex& e) { return e.GetValueLength(key, keyLength, length); });
}

PALVEX_API int32_t PALVEX_CALL GetValue(IPalvex* engine, const char* key, uint32_t keyLength,
                                        char* buffer, uint32_t bufferSize) {
  return ForwardCode(engine,
                     [&](IPalvex& e) { return e.GetValue(key, keyLength, buffer, bufferSize); });
}

PALVEX_API int32_t PALVEX_CALL SetValue(IPalvex* engine, const char* key, uint32_t keyLength,
                                        const char* value, uint32_t valueLength,
                                        uint32_t documentKind) {
  return ForwardCode(engine, [&](IPalvex& e) {
    return e.SetValue(key, keyLength, value, valueLength, documentKind);
  });
}

PALVEX_API int32_t PALVEX_CALL SetBlockData(IPalvex* engine, const char* name1,
                                            uint32_t name1Length, const char* name2,
                                            uint32_t name2Length, const uint8_t* blockData,
                                            uint32_t blockDataLength, uint32_t timeout) {
  return ForwardCode(engine, [&](IPalvex& e) {
    return e.SetBlockData(name1, name1Length, name2, name2Length, blockData, blockDataLength,
                          timeout);
  });
}

// Unlike GetValue it has a length output. A null handle leaves `dataLength` and `buffer`
// unwritten, so the result must be looked at first.
PALVEX_API int32_t PALVEX_CALL GetBlockData(IPalvex* engine, const char* name1,
                                            uint32_t name1Length, const char* name2,
                                            uint32_t name2Length, uint8_t* buffer,
                                            uint32_t bufferSize, uint32_t* dataLength,
                                            uint8_t raw) {
  return ForwardCode(engine, [&](IPalvex& e) {
    return e.GetBlockData(name1, name1Length, name2, name2Length, buffer, bufferSize, dataLength,
                          raw);
  });
}

PALVEX_API int32_t PALVEX_CALL DeleteBlockData(IPalvex* engine, const char* name1,
                                               uint32_t name1Length, const char* name2,
                                               uint32_t name2Length) {
  return ForwardCode(engine, [&](IPalvex& e) {
    return e.DeleteBlockData(name1, name1Length, name2, name2Length);
  });
}

PALVEX_API int32_t PALVEX_CALL GetBlockDataInfo(IPalvex* engine, IJSONParser** info) {
  return ForwardCode(engine, [&](IPalvex& e) { return e.GetBlockDataInfo(info); });
}

}  // extern "C"
