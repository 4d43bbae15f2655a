// Secrets of the web server: random tokens from the operating system, compared in
// constant time, and the checks that a token given to the server is fit to be one.
#ifndef PALVEX_CLI_SERVE_RANDOM_TOKEN_H
#define PALVEX_CLI_SERVE_RANDOM_TOKEN_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace palvex::serve {

/// 32 random bytes from the system's generator as 64 lower-case hexadecimal digits.
/// Throws std::runtime_error when the system gives no random bytes.
std::string RandomToken();

/// Fills `bytes` with `size` bytes from the system's generator (in a file per system).
/// Throws std::runtime_error when the system gives none.
void SystemRandomBytes(uint8_t* bytes, size_t size);

/// True when `text` has the form RandomToken gives (64 lower-case hexadecimal digits).
bool IsRandomTokenForm(const std::string& text);

/// True when `text` is 16 to 256 characters of A-Z, a-z, 0-9 and - . _ ~, the characters
/// that go unchanged into an address and a header.
bool IsAccessTokenForm(const std::string& text);

/// Why `token` may not be the access token, in words; empty when it may. Beyond its form
/// (IsAccessTokenForm) it must have variety: at least 8 different characters, and at least
/// 64 bits were each character drawn at random from the ones it uses.
std::string AccessTokenProblem(const std::string& token);

/// True when both texts are equal; the time taken depends on their lengths only.
bool SameSecret(const std::string& a, const std::string& b);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_RANDOM_TOKEN_H
