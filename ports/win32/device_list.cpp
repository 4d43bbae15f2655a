/*
 * Lists the COM ports and the USB printer interfaces that are present, each as a sorted vector of
 * DeviceNode. Both listings walk a SetupAPI device set by index until the enumeration call fails,
 * and NodeOf fills the names and USB fields that the two kinds share. COM ports take their name
 * from the device's registry key, and the serial device map then adds names the class did not
 * give. Printer interfaces take the path to open instead. A set or key that can't be opened gives
 * fewer entries or none, not an error.
 */
#include "ports/win32/device_list.h"

#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace palvex::ports::detail {
namespace {

// The ports (COM and LPT) device class, and the USB printer device interface.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr GUID kUsbPrintInterface = {
    0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};

// The device information set of a class or interface, destroyed with its owner.
class DeviceSet {
 public:
  // DIGCF_PRESENT leaves out devices that Windows remembers but that are not plugged in. The
  // caller's flags add to it: 0 for a setup class, DIGCF_DEVICEINTERFACE when the GUID is an
  // interface.
  DeviceSet(const GUID& guid, DWORD flags)
      : set_(SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | flags)) {}
  ~DeviceSet() {
    if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
  }
  // A copy would destroy the same set a second time.
  DeviceSet(const DeviceSet&) = delete;
  DeviceSet& operator=(const DeviceSet&) = delete;
  HDEVINFO Get() const { return set_; }
  bool Valid() const { return set_ != INVALID_HANDLE_VALUE; }

 private:
  HDEVINFO set_;
};

// A property that is missing, or too long for the buffer, comes back as an empty string, so
// callers can't tell it from an empty one.
std::string Property(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property) {
  char text[512] = {};
  // One byte less than the buffer is offered, so the text keeps a closing zero even if the
  // registry data has none.
  if (SetupDiGetDeviceRegistryPropertyA(set, device, property, nullptr,
                                        reinterpret_cast<BYTE*>(text), sizeof text - 1,
                                        nullptr) == 0) {
    return "";
  }
  return text;  // a multi-string's first string
}

// Reads the four hex digits after a four-character tag. Sets *found only on success and never
// clears it, so the caller must start it at false; the flag tells a real 0000 from a failure.
uint16_t HexAfter(const std::string& text, const char* tag, bool* found) {
  const size_t at = text.find(tag);
  if (at == std::string::npos) return 0;
  const std::string digits = text.substr(at + 4, 4);
  char* end = nullptr;
  const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
  // Fewer than four characters, or one that is not a hex digit, refuses the whole number: "04G3"
  // stops the parse after two.
  if (digits.size() != 4 || end != digits.c_str() + 4) return 0;
  *found = true;
  return static_cast<uint16_t>(value);
}

// "USB\VID_0403&PID_6001\A1B2C3": the last part is the device's serial number, where
// Windows uses it (a generated one has "&" in it).
std::string SerialOf(HDEVINFO set, SP_DEVINFO_DATA* device) {
  char id[512] = {};
  if (SetupDiGetDeviceInstanceIdA(set, device, id, sizeof id, nullptr) == 0) return "";
  const std::string text = id;
  const size_t slash = text.rfind('\\');
  if (slash == std::string::npos) return "";
  const std::string last = text.substr(slash + 1);
  return last.find('&') == std::string::npos ? last : "";
}

// Fills what both listings share; the port name or interface path is left to the caller.
DeviceNode NodeOf(HDEVINFO set, SP_DEVINFO_DATA* device) {
  DeviceNode node;
  node.friendlyName = Property(set, device, SPDRP_FRIENDLYNAME);
  node.description = Property(set, device, SPDRP_DEVICEDESC);
  node.manufacturer = Property(set, device, SPDRP_MFG);
  const std::string hardwareId = Property(set, device, SPDRP_HARDWAREID);
  node.usb = ParseUsbIdentifiers(hardwareId, &node.usbVendor, &node.usbProduct);
  // The last part of the instance identifier is read as a serial number only for devices with USB
  // identifiers.
  if (node.usb) node.serial = SerialOf(set, device);
  return node;
}

// The name, such as "COM3", is in the PortName value of the device's hardware key. Any failure
// gives an empty string, which PresentComPorts passes over.
std::string PortNameOf(HDEVINFO set, SP_DEVINFO_DATA* device) {
  const HKEY key = SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return "";
  char name[64] = {};
  DWORD size = sizeof name - 1;
  DWORD type = 0;
  // The key is closed before the result is judged, so that no path leaks it.
  const LONG read =
      RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? name : "";
}

// COM ports that only the serial device map names (such as those of Wine, or of drivers
// without a device class entry).
void AddMappedPorts(std::vector<DeviceNode>* nodes) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD i = 0;; ++i) {
    char value[256] = {};
    char data[64] = {};
    // RegEnumValueA overwrites both sizes with the lengths it found, so they are set afresh on
    // each round.
    DWORD valueSize = sizeof value - 1;
    DWORD dataSize = sizeof data - 1;
    DWORD type = 0;
    if (RegEnumValueA(key, i, value, &valueSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                      &dataSize) != ERROR_SUCCESS) {
      break;
    }
    if (type != REG_SZ) continue;
    const std::string name = data;
    // The test runs against the growing list, so a port the class already gave, or a name the map
    // holds twice, is added once.
    const bool listed = std::any_of(nodes->begin(), nodes->end(),
                                    [&name](const DeviceNode& n) { return n.portName == name; });
    if (listed || name.empty()) continue;
    DeviceNode node;
    node.portName = name;
    node.description = value;  // the driver's device name, such as \Device\Serial0
    nodes->push_back(std::move(node));
  }
  RegCloseKey(key);
}

// "COM10" gives 10, so it sorts after "COM9", which a text comparison would put last. A name
// without digits there gives 0.
unsigned long ComNumber(const std::string& name) {
  return name.size() > 3 ? std::strtoul(name.c_str() + 3, nullptr, 10) : 0;
}

}  // namespace

// The search is in upper case, so "vid_0403&pid_6001" gives 0x0403 and 0x6001 too. The outputs are
// written only when both numbers are found.
bool ParseUsbIdentifiers(const std::string& hardwareId, uint16_t* vendor, uint16_t* product) {
  std::string upper = hardwareId;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bool vendorFound = false;
  bool productFound = false;
  const uint16_t v = HexAfter(upper, "VID_", &vendorFound);
  const uint16_t p = HexAfter(upper, "PID_", &productFound);
  if (!vendorFound || !productFound) return false;
  *vendor = v;
  *product = p;
  return true;
}

std::vector<DeviceNode> PresentComPorts() {
  std::vector<DeviceNode> nodes;
  const DeviceSet set(kPortsClass, 0);
  for (DWORD i = 0; set.Valid(); ++i) {
    SP_DEVINFO_DATA device{};
    // SetupAPI refuses a structure whose cbSize is not set.
    device.cbSize = sizeof device;
    if (SetupDiEnumDeviceInfo(set.Get(), i, &device) == 0) break;
    const std::string name = PortNameOf(set.Get(), &device);
    if (name.rfind("COM", 0) != 0) continue;  // LPT ports are in the class too
    DeviceNode node = NodeOf(set.Get(), &device);
    node.portName = name;
    nodes.push_back(std::move(node));
  }
  // Comes after the class loop, whose entries carry more detail and so win over the bare mapped
  // names, and before the sort, so that both kinds end up in one order.
  AddMappedPorts(&nodes);
  std::sort(nodes.begin(), nodes.end(), [](const DeviceNode& a, const DeviceNode& b) {
    return ComNumber(a.portName) < ComNumber(b.portName);
  });
  return nodes;
}

std::vector<DeviceNode> PresentPrinterInterfaces() {
  std::vector<DeviceNode> nodes;
  const DeviceSet set(kUsbPrintInterface, DIGCF_DEVICEINTERFACE);
  for (DWORD i = 0; set.Valid(); ++i) {
    SP_DEVICE_INTERFACE_DATA entry{};
    entry.cbSize = sizeof entry;
    if (SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &kUsbPrintInterface, i, &entry) == 0) {
      break;
    }
    DWORD size = 0;
    // This first call has no buffer and is expected to fail; it is made for the size of the path's
    // structure.
    SetupDiGetDeviceInterfaceDetailA(set.Get(), &entry, nullptr, 0, &size, nullptr);
    // Size stays 0 if even that failed, and the entry is passed over.
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
    std::vector<char> storage(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    // The size of the fixed structure, not of the storage with the path behind it: SetupAPI checks
    // for exactly this value.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // The same call fills in the device behind the interface, which NodeOf needs for its
    // properties.
    if (SetupDiGetDeviceInterfaceDetailA(set.Get(), &entry, detail, size, nullptr, &device) == 0) {
      continue;
    }
    DeviceNode node = NodeOf(set.Get(), &device);
    node.interfacePath = detail->DevicePath;
    nodes.push_back(std::move(node));
  }
  std::sort(nodes.begin(), nodes.end(), [](const DeviceNode& a, const DeviceNode& b) {
    return a.interfacePath < b.interfacePath;
  });
  return nodes;
}

}  // namespace palvex::ports::detail
