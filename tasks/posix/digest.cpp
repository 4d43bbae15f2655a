/*
 * Computes SHA-256 digests and converts base64 with Nettle. Each function sets up its own context
 * or buffer, so calls share no state.
 */
#include "tasks/digest.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

namespace palvex::tasks {

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (const uint8_t byte : digest) {
    // High half first: the byte A7 becomes "a7", and 32 bytes give 64 digits.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  // The raw length has no room for a terminator, and none is written: 4 bytes take 8 characters.
  std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(text.data(), bytes.size(), bytes.data());
  return text;
}

std::optional<std::vector<uint8_t>> Base64Decode(const std::string& text) {
  base64_decode_ctx context;
  base64_decode_init(&context);
  // An upper bound, cut to the decoded length below: "QQ==" reserves 3 bytes and yields 1.
  std::vector<uint8_t> bytes(BASE64_DECODE_LENGTH(text.size()));
  size_t length = bytes.size();
  // The final step catches text that stops in the middle of a group, such as "QQ".
  if (!base64_decode_update(&context, &length, bytes.data(), text.size(), text.data()) ||
      !base64_decode_final(&context)) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace palvex::tasks
