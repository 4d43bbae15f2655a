// Gives the test-support library a unit of its own; the helpers are mostly headers.
#include "support/virtual_clock.h"
