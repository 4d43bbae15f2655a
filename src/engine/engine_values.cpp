// GetValueLength, GetValue and SetValue: single string values of the engine's documents
// by key path. The reads use the device document only.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/palvex_engine.h"

int32_t CPalvex::GetValueLength(const char* key, uint32_t keyLength, uint32_t* length) {
  if (key == nullptr || keyLength == 0 || length == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  *length = 0;
  EngineLockGuard guard(Lock());
  const std::string path(key, keyLength);
  if (!IsLoad()) return PALVEX_ERROR_NO_DATA;

  std::string value;
  const int32_t result = deviceDocuments.front().GetString(path, value);
  // An empty value leaves 0: the size query tells "nothing to copy".
  if (result == PALVEX_SUCCESS && !value.empty()) {
    *length = static_cast<uint32_t>(value.size() + 1);
  }
  return result;
}

int32_t CPalvex::GetValue(const char* key, uint32_t keyLength, char* buffer, uint32_t bufferSize) {
  if (key == nullptr || buffer == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  EngineLockGuard guard(Lock());
  std::memset(buffer, 0, bufferSize);
  const std::string path(key, keyLength);
  if (!IsLoad()) return PALVEX_ERROR_NO_DATA;

  std::string value;
  const int32_t result = deviceDocuments.front().GetString(path, value);
  if (result != PALVEX_SUCCESS) return result;
  if (value.size() >= bufferSize) return PALVEX_ERROR_BUFFER_TOO_SMALL;  // no room for the zero

  // A C string copy: the bytes up to the value's first zero byte; the buffer is already
  // zero behind them.
  const size_t copied =
      static_cast<size_t>(std::find(value.begin(), value.end(), '\0') - value.begin());
  std::memcpy(buffer, value.data(), copied);
  return PALVEX_SUCCESS;
}

int32_t CPalvex::SetValue(const char* key, uint32_t keyLength, const char* value,
                          uint32_t valueLength, uint32_t documentKind) {
  if (key == nullptr || value == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  EngineLockGuard guard(Lock());
  IJSONParser* document = nullptr;
  if (GetJOSNParser(documentKind, &document) != PALVEX_SUCCESS) {
    return PALVEX_ERROR_INVALID_ARGUMENT;
  }
  // Replace a string that is there; otherwise create the member (and the objects on
  // its way).
  const int32_t replaced = document->ReplaceString(key, keyLength, value, valueLength);
  if (replaced == PALVEX_SUCCESS) return replaced;
  return document->SetString(key, keyLength, value, valueLength);
}
