// Not built yet: answers -9999 until this operation family is written.
#include "engine/palvex_engine.h"

int32_t CPalvex::ModeIn() { return PALVEX_ERROR_UNSUPPORTED; }
int32_t CPalvex::ModeOut() { return PALVEX_ERROR_UNSUPPORTED; }
