// Not built yet: answers -9999 until this operation family is written.
#include "engine/palvex_engine.h"

int32_t CPalvex::SetDeviceInfo(uint32_t) { return PALVEX_ERROR_UNSUPPORTED; }
