// Secrets of the web server: random tokens from the operating system, compared in
// constant time.
#ifndef PALVEX_CLI_SERVE_RANDOM_TOKEN_H
#define PALVEX_CLI_SERVE_RANDOM_TOKEN_H

#include <string>

namespace palvex::serve {

/// 32 random bytes from the system's generator as 64 lower-case hexadecimal digits.
/// Throws std::runtime_error when the system gives no random bytes.
std::string RandomToken();

/// True when both texts are equal; the time taken depends on their lengths only.
bool SameSecret(const std::string& a, const std::string& b);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_RANDOM_TOKEN_H
