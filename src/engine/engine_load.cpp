// Not built yet: answers -9999 until this operation family is written.
#include "engine/palvex_engine.h"

int32_t CPalvex::Load(uint8_t) { return PALVEX_ERROR_UNSUPPORTED; }
