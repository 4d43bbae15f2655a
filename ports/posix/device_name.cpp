// Device names on POSIX: paths, compared as they are spelt (the file system tells case).
#include "ports/device_name.h"

namespace palvex::ports {

bool IsBareSerialLine(const std::string&) { return false; }

size_t OptionsStart(const std::string& uri) { return uri.find('?'); }

std::string ComparedDeviceName(const std::string& path) { return path; }

}  // namespace palvex::ports
