/*
 * Fills the buffer from getrandom, which may give fewer bytes than asked or be interrupted, hence
 * the loop; other errors throw.
 */
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "cli/serve/random_token.h"

namespace palvex::serve {

void SystemRandomBytes(uint8_t* bytes, size_t size) {
  size_t have = 0;
  while (have < size) {
    const ssize_t got = getrandom(bytes + have, size - have, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system gives no random bytes");
    }
    have += static_cast<size_t>(got);
  }
}

}  // namespace palvex::serve
