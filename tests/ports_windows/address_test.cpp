// Addresses on Windows: a COM port by its name alone is a serial line at the default
// parameters, and every spelling of one line (COM3, com3, \\.\COM3, serial:..., file:...)
// gives one printer key.
#include <string>

#include <gtest/gtest.h>

#include "palvex/ports/port_open.h"
#include "ports/port_uri.h"

namespace {

using palvex::ports::ParsePortAddress;
using palvex::ports::PortAddress;

// Runs tables of address spellings through the parser and the key function and compares the
// outcome with each row. In the first table an empty device means that the parser must refuse the
// address, and the words are then looked for in its error. The second table pairs each address
// with the printer key expected of it. Device interface paths, whose own question mark could be
// taken for the start of the options, have a separate test.
struct AddressRow {
  const char* name;
  const char* uri;
  const char* device;  // "" when refused
  const char* words;   // in the refusal
};

class WindowsAddressTest : public ::testing::TestWithParam<AddressRow> {};

TEST_P(WindowsAddressTest, AComPortByItsNameIsASerialLine) {
  const AddressRow& r = GetParam();
  std::string error;
  const auto address = ParsePortAddress(r.uri, &error);
  // The refusal branch returns early because there is no address to look into below.
  if (*r.device == '\0') {
    ASSERT_FALSE(address) << r.uri;
    EXPECT_NE(std::string::npos, error.find(r.words)) << error;
    return;
  }
  ASSERT_TRUE(address) << error;
  ASSERT_EQ(PortAddress::Kind::Serial, address->kind);
  // The device comes back exactly as typed, case and prefix included; spellings are made one only
  // in the printer key.
  EXPECT_EQ(r.device, address->serial.device);
  // A default-made options object is the reference, so a change of the defaults needs no edit
  // here.
  const palvex::ports::SerialOptions defaults;
  EXPECT_EQ(defaults.baud, address->serial.baud);
  EXPECT_EQ(defaults.dataBits, address->serial.dataBits);
  EXPECT_EQ(defaults.stopBits, address->serial.stopBits);
  EXPECT_EQ(defaults.parity, address->serial.parity);
  EXPECT_EQ(defaults.flow, address->serial.flow);
}

constexpr const char* kUnknown = "unknown port address";

// Numbers 1 to 255 are accepted without leading zeros, so COM0, COM256 and COM03 are refused. A
// bare name takes no options either: the error for COM3?baud=115200 must contain the serial: form
// of the same address.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsAddressTest,
    ::testing::Values(
        AddressRow{"Plain", "COM3", "COM3", ""}, AddressRow{"LowerCase", "com3", "com3", ""},
        AddressRow{"MixedCase", "Com12", "Com12", ""},
        AddressRow{"DeviceNamespace", "\\\\.\\COM10", "\\\\.\\COM10", ""},
        AddressRow{"Highest", "COM255", "COM255", ""}, AddressRow{"First", "COM1", "COM1", ""},
        AddressRow{"Zero", "COM0", "", kUnknown}, AddressRow{"OverTheLast", "COM256", "", kUnknown},
        AddressRow{"LeadingZero", "COM03", "", kUnknown},
        AddressRow{"NoNumber", "COM", "", kUnknown}, AddressRow{"TextAfter", "COM3x", "", kUnknown},
        AddressRow{"NamespaceOnly", "\\\\.\\COM", "", kUnknown},
        AddressRow{"OtherDevice", "LPT1", "", kUnknown},
        AddressRow{"Options", "COM3?baud=115200", "", "serial:COM3?baud=115200"}),
    [](const ::testing::TestParamInfo<AddressRow>& info) { return info.param.name; });

TEST(WindowsAddressTest, TheQuestionMarkOfADeviceInterfacePathIsNoOption) {
  std::string error;
  const auto plain = ParsePortAddress("file:\\\\?\\usb#vid_1234&pid_5678#x", &error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ("\\\\?\\usb#vid_1234&pid_5678#x", plain->file.path);
  // The path holds one question mark after its leading backslashes and a second before gap=80;
  // only the second splits off options, and the path comes back without it.
  const auto withGap = ParsePortAddress("file:\\\\?\\usb#vid_1234#x?gap=80", &error);
  ASSERT_TRUE(withGap) << error;
  EXPECT_EQ("\\\\?\\usb#vid_1234#x", withGap->file.path);
  EXPECT_EQ(80u, withGap->file.quietGapMs);
  // The option list is checked by kind of address: baud belongs to a serial line and is unknown to
  // a file.
  EXPECT_FALSE(ParsePortAddress("file:\\\\?\\usb#x?baud=9600", &error));
  EXPECT_NE(std::string::npos, error.find("unknown option baud")) << error;
}

struct KeyRow {
  const char* name;
  const char* uri;
  const char* key;
};

class WindowsPrinterKeyTest : public ::testing::TestWithParam<KeyRow> {};

TEST_P(WindowsPrinterKeyTest, OneSpellingPerLine) {
  std::string error;
  EXPECT_EQ(GetParam().key, palvex::ports::PrinterKeyOfAddress(GetParam().uri, &error)) << error;
}

// The key expected of every COM3 spelling: the device namespace prefix is added when absent, and
// letters are in lower case.
constexpr const char* kCom3 = "device:\\\\.\\com3";

// Options leave no mark on the key, and a COM port opened as a file shares the key of the serial
// line. COM13 checks that a longer number stays a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowsPrinterKeyTest,
    ::testing::Values(
        KeyRow{"Bare", "COM3", kCom3}, KeyRow{"BareLowerCase", "com3", kCom3},
        KeyRow{"BareNamespace", "\\\\.\\COM3", kCom3}, KeyRow{"Serial", "serial:COM3", kCom3},
        KeyRow{"SerialNamespaceWithOptions", "serial:\\\\.\\COM3?baud=115200&parity=even", kCom3},
        KeyRow{"AsDeviceFile", "file:com3", kCom3},
        KeyRow{"OtherLine", "serial:COM13", "device:\\\\.\\com13"},
        KeyRow{"DeviceInterfaceAnyCase", "file:\\\\?\\USB#VID_1234&PID_5678#X",
               "device:\\\\?\\usb#vid_1234&pid_5678#x"},
        KeyRow{"PipeAnyCase", "file:\\\\.\\PIPE\\Printer", "device:\\\\.\\pipe\\printer"}),
    [](const ::testing::TestParamInfo<KeyRow>& info) { return info.param.name; });

}  // namespace
