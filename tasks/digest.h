// SHA-256 digests and base64 text of byte strings, as the backup file holds blocks.
#ifndef PALVEX_TASKS_DIGEST_H
#define PALVEX_TASKS_DIGEST_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvex::tasks {

/// The SHA-256 digest of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::vector<uint8_t>& bytes);

/// `bytes` as base64 text (RFC 4648, with padding, no line breaks).
std::string Base64Encode(const std::vector<uint8_t>& bytes);

/// The bytes of base64 text; nothing when it is not base64 (a stray character, bad padding).
std::optional<std::vector<uint8_t>> Base64Decode(const std::string& text);

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_DIGEST_H
