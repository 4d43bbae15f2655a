// clang-format off: windows.h first, bcrypt.h needs its types.
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <stdexcept>

#include "cli/serve/random_token.h"

namespace palvex::serve {

void SystemRandomBytes(uint8_t* bytes, size_t size) {
  if (size > ULONG_MAX || !BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size),
                                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    throw std::runtime_error("the system gives no random bytes");
  }
}

}  // namespace palvex::serve
