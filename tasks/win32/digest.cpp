#include "tasks/digest.h"

// clang-format off: windows.h first, bcrypt.h needs its types.
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace palvex::tasks {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six bits a base64 character stands for, -1 for '=', -2 for blanks, -3 for others.
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return -1;
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return -2;
  return -3;
}

// Closes a bcrypt algorithm provider and hash object.
struct HashHandles {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~HashHandles() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

}  // namespace

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
  HashHandles handles;
  UCHAR digest[32] = {};
  // The provider's own hash object: no object buffer of ours (Windows 7 and later).
  const bool hashed =
      BCryptOpenAlgorithmProvider(&handles.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0 &&
      BCryptCreateHash(handles.algorithm, &handles.hash, nullptr, 0, nullptr, 0, 0) >= 0 &&
      BCryptHashData(handles.hash, const_cast<PUCHAR>(bytes.data()),
                     static_cast<ULONG>(bytes.size()), 0) >= 0 &&
      BCryptFinishHash(handles.hash, digest, sizeof digest, 0) >= 0;
  if (!hashed) return std::string();
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (const uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    const uint32_t group = (uint32_t{bytes[i]} << 16) |
                           (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (left > 2 ? uint32_t{bytes[i + 2]} : 0);
    text += kAlphabet[(group >> 18) & 0x3F];
    text += kAlphabet[(group >> 12) & 0x3F];
    text += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    text += left > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  return text;
}

// As the POSIX build decodes: blanks are skipped, padding ends the text, and the text must
// end on a whole group with no stray bits.
std::optional<std::vector<uint8_t>> Base64Decode(const std::string& text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 3);
  uint32_t bits = 0;
  int held = 0;     // bits held in `bits`
  int padding = 0;  // '=' seen
  for (const char c : text) {
    const int sextet = SextetOf(c);
    if (sextet == -2) continue;
    if (sextet == -3) return std::nullopt;
    if (sextet == -1) {
      // Padding only where bits are left over, at most as many as they need.
      if (held == 0 || ++padding > held / 2) return std::nullopt;
      continue;
    }
    if (padding != 0) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(sextet);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> held));
      bits &= (1u << held) - 1;
    }
  }
  if (held != 2 * padding || bits != 0) return std::nullopt;
  return bytes;
}

}  // namespace palvex::tasks
