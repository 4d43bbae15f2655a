// How this system names a serial line or device: the short forms an address may give a
// serial line in (on Windows a bare COM port), where a path ends and the options begin,
// and one spelling of a device for telling whether two addresses name the same one. One
// implementation per system.
#ifndef PALVEX_PORTS_DEVICE_NAME_H
#define PALVEX_PORTS_DEVICE_NAME_H

#include <cstddef>
#include <string>

namespace palvex::ports {

/// Whether `target` (an address without options) names a serial line by itself, without
/// "serial:": on Windows "COM3" (any case, 1 to 255) or "\\.\COM3"; never elsewhere.
bool IsBareSerialLine(const std::string& target);

/// Where the options of `uri` begin (its "?"), or npos: on Windows the "?" of a path's
/// "\\?\" prefix (`file:\\?\usb#vid_...`) is part of the path.
size_t OptionsStart(const std::string& uri);

/// `path` as this system compares device names: on Windows in lower case, a COM port
/// always as "\\.\comN"; elsewhere as given.
std::string ComparedDeviceName(const std::string& path);

}  // namespace palvex::ports

#endif  // PALVEX_PORTS_DEVICE_NAME_H
