// Not built yet: answers -9999 until this operation family is written.
#include "engine/palvex_engine.h"

// These four operations return at once, without looking at their arguments, taking the engine lock
// or exchanging anything with the printer.
int32_t CPalvex::SetBlockData(const char*, uint32_t, const char*, uint32_t, const uint8_t*, uint32_t, uint32_t) { return PALVEX_ERROR_UNSUPPORTED; }
// The buffer and the length keep whatever the caller had in them.
int32_t CPalvex::GetBlockData(const char*, uint32_t, const char*, uint32_t, uint8_t*, uint32_t, uint32_t*, uint8_t) { return PALVEX_ERROR_UNSUPPORTED; }
int32_t CPalvex::DeleteBlockData(const char*, uint32_t, const char*, uint32_t) { return PALVEX_ERROR_UNSUPPORTED; }
// The caller's pointer is not set, so only the result tells that there is no document.
int32_t CPalvex::GetBlockDataInfo(IJSONParser**) { return PALVEX_ERROR_UNSUPPORTED; }
