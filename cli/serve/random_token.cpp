/*
 * Makes random tokens, judges the ones given to the server and compares secrets.
 * AccessTokenProblem tests length first, then characters, then variety, so its words name the
 * first rule broken.
 */
#include "cli/serve/random_token.h"

#include <cmath>
#include <set>

namespace palvex::serve {

std::string RandomToken() {
  uint8_t bytes[32];
  SystemRandomBytes(bytes, sizeof bytes);
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * sizeof bytes);
  for (uint8_t byte : bytes) {
    // High half first: byte 0xA7 becomes "a7".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

bool IsRandomTokenForm(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool IsAccessTokenForm(const std::string& text) {
  static const char kAllowed[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  return text.size() >= 16 && text.size() <= 256 &&
         text.find_first_not_of(kAllowed) == std::string::npos;
}

std::string AccessTokenProblem(const std::string& token) {
  if (token.size() < 16 || token.size() > 256) {
    return "the access token must have 16 to 256 characters (it has " +
           std::to_string(token.size()) + ")";
  }
  if (!IsAccessTokenForm(token)) {
    return "the access token may hold only letters, digits and - . _ ~";
  }
  const size_t different = std::set<char>(token.begin(), token.end()).size();
  // 16 characters drawn from 8 different ones give 16 * 3 = 48 bits and are refused; 22 of them
  // give 66 and pass. The length check above keeps `different` from being 0 here.
  const double bits = static_cast<double>(token.size()) * std::log2(static_cast<double>(different));
  if (different < 8 || bits < 64) {
    return "the access token has too little variety (" + std::to_string(different) +
           " different characters); use a random one, e.g. from: head -c 32 /dev/urandom | "
           "od -An -tx1 | tr -d ' \\n'";
  }
  return {};
}

bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Differences are gathered without leaving the loop early, so the time does not tell where the
    // first mismatch is.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace palvex::serve
