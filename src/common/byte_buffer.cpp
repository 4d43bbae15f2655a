// ByteBuffer is header-only; this unit gives the layer a home in the build.
#include "common/byte_buffer.h"
