// Device names on Windows: a COM port goes by "COM3" or "\\.\COM3" in any case, and every
// device name compares without regard to case, as Windows opens it.
#include "ports/device_name.h"

#include <optional>

namespace palvex::ports {
namespace {

constexpr const char* kDeviceNamespace = "\\\\.\\";

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The number of "comN" (lower case, N from 1 to 255 without a leading 0), with or without
// the device namespace before it.
std::optional<unsigned> ComNumber(const std::string& lower) {
  const std::string name = lower.rfind(kDeviceNamespace, 0) == 0 ? lower.substr(4) : lower;
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "com") != 0) return std::nullopt;
  if (name[3] == '0') return std::nullopt;
  unsigned number = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(name[i] - '0');
  }
  if (number > 255) return std::nullopt;
  return number;
}

}  // namespace

size_t OptionsStart(const std::string& uri) {
  constexpr const char* kLongPath = "\\\\?\\";  // the prefix of device interfaces
  size_t from = 0;
  for (const char* scheme : {"file:", "serial:"}) {
    const size_t at = std::string(scheme).size();
    if (uri.rfind(scheme, 0) == 0 && uri.compare(at, 4, kLongPath) == 0) {
      from = at + 4;
      break;
    }
  }
  return uri.find('?', from);
}

bool IsBareSerialLine(const std::string& target) {
  return ComNumber(LowerCase(target)).has_value();
}

std::string ComparedDeviceName(const std::string& path) {
  const std::string lower = LowerCase(path);
  const std::optional<unsigned> com = ComNumber(lower);
  return com ? kDeviceNamespace + std::string("com") + std::to_string(*com) : lower;
}

}  // namespace palvex::ports
