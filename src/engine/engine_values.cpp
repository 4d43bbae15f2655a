// Not built yet: answers -9999 until this operation family is written.
#include "engine/palvex_engine.h"

int32_t CPalvex::GetValueLength(const char*, uint32_t, uint32_t*) { return PALVEX_ERROR_UNSUPPORTED; }
int32_t CPalvex::GetValue(const char*, uint32_t, char*, uint32_t) { return PALVEX_ERROR_UNSUPPORTED; }
int32_t CPalvex::SetValue(const char*, uint32_t, const char*, uint32_t, uint32_t) { return PALVEX_ERROR_UNSUPPORTED; }
