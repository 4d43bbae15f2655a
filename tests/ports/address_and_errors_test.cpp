// The port addresses the tool and the C API take, and the one table from system errors
// to port statuses and result codes.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "palvex/ports/port_open.h"
#include "ports/os_status.h"
#include "ports/port_uri.h"
#include "support/result_assert.h"

namespace {

using palvex::ports::ParsePortAddress;
using palvex::ports::PortAddress;
using Kind = PortAddress::Kind;

TEST(PortAddressTest, TcpHostsPortsAndOptions) {
  std::string error;
  auto plain = ParsePortAddress("tcp://printer.local", &error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(Kind::Tcp, plain->kind);
  EXPECT_EQ("printer.local", plain->tcp.host);
  // The address names no port, so 9100 is the default; the quiet gap of 50 and the zero retries
  // are likewise what a tcp address without options gets.
  EXPECT_EQ(9100, plain->tcp.port);
  EXPECT_EQ(50u, plain->tcp.quietGapMs);

  EXPECT_EQ(0u, plain->tcp.connectRetries);

  // The brackets keep the colons of the IPv6 host apart from the one before the port, and they are
  // stripped from the stored host. retry=10 is the largest value accepted; the refused rows
  // further down start at 11.
  auto v6 = ParsePortAddress("tcp://[::1]:9101?connect=250&gap=20&retry=10", &error);
  ASSERT_TRUE(v6) << error;
  EXPECT_EQ("::1", v6->tcp.host);
  EXPECT_EQ(9101, v6->tcp.port);
  EXPECT_EQ(250u, v6->tcp.connectTimeoutMs);
  EXPECT_EQ(20u, v6->tcp.quietGapMs);
  EXPECT_EQ(10u, v6->tcp.connectRetries);
}

TEST(PortAddressTest, SerialLineSettings) {
  std::string error;
  // Baud, data bits, parity and flow all differ from the defaults checked below (9600, 8, none,
  // none), so an option that the parser dropped would show up here.
  auto line =
      ParsePortAddress("serial:/dev/ttyUSB0?baud=38400&data=7&parity=odd&stop=2&flow=rtscts",
                       &error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(Kind::Serial, line->kind);
  EXPECT_EQ("/dev/ttyUSB0", line->serial.device);
  EXPECT_EQ(38400u, line->serial.baud);
  EXPECT_EQ(7, line->serial.dataBits);
  EXPECT_EQ(palvex::ports::Parity::Odd, line->serial.parity);
  EXPECT_EQ(2, line->serial.stopBits);
  EXPECT_EQ(palvex::ports::FlowControl::RtsCts, line->serial.flow);

  auto defaults = ParsePortAddress("serial:/dev/ttyS0", &error);
  ASSERT_TRUE(defaults) << error;
  EXPECT_EQ(9600u, defaults->serial.baud);
  EXPECT_EQ(8, defaults->serial.dataBits);
  EXPECT_EQ(palvex::ports::Parity::None, defaults->serial.parity);
  EXPECT_EQ(palvex::ports::FlowControl::None, defaults->serial.flow);
}

TEST(PortAddressTest, FileAndSim) {
  std::string error;
  // The path begins right after the scheme's colon and ends at the question mark, so its leading
  // slash is kept and gap=80 stays out of it.
  auto file = ParsePortAddress("file:/dev/usb/lp0?gap=80", &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(Kind::File, file->kind);
  EXPECT_EQ("/dev/usb/lp0", file->file.path);
  EXPECT_EQ(80u, file->file.quietGapMs);
  auto sim = ParsePortAddress("sim", &error);
  ASSERT_TRUE(sim) << error;
  EXPECT_EQ(Kind::Sim, sim->kind);
}

// A refused address: name becomes the suffix of the test's name, and words is a piece of the
// expected message, not the whole of it.
struct BadAddress {
  std::string name;
  std::string uri;
  std::string words;
};

class BadAddressTest : public ::testing::TestWithParam<BadAddress> {};

// The parse must give nothing and also say why; the full message is printed when the row's words
// are not found in it.
TEST_P(BadAddressTest, RefusedWithWords) {
  std::string error;
  EXPECT_FALSE(ParsePortAddress(GetParam().uri, &error));
  EXPECT_NE(std::string::npos, error.find(GetParam().words)) << error;
}

// Some rows sit just outside a range: ports 0 and 65536 around 1 to 65535, and retry 11 above the
// cap of 10. A repeated option is refused even when both values agree, and a trailing & counts as
// an empty option. Options belong to a scheme, so baud fails on tcp and retry on serial. A bare
// IPv6 address is refused because its end is ambiguous: in fe80::1:9100 the 9100 could be a group
// or a port. googletest needs the row names to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    Addresses, BadAddressTest,
    ::testing::Values(BadAddress{"Empty", "", "unknown port address"},
                      BadAddress{"OtherScheme", "http://printer", "unknown port address"},
                      BadAddress{"TcpNoHost", "tcp://", "no host"},
                      BadAddress{"TcpNoHostBeforePort", "tcp://:9100", "no host"},
                      BadAddress{"TcpPortZero", "tcp://h:0", "bad port"},
                      BadAddress{"TcpPortTooLarge", "tcp://h:65536", "bad port"},
                      BadAddress{"TcpPortNotANumber", "tcp://h:91x0", "bad port"},
                      BadAddress{"TcpUnclosedBracket", "tcp://[::1:9100", "missing ]"},
                      BadAddress{"TcpUnknownOption", "tcp://h?baud=9600", "unknown option baud"},
                      BadAddress{"TcpBareIpv6", "tcp://::1", "tcp://[::1]:9100"},
                      BadAddress{"TcpBareIpv6WithPort", "tcp://fe80::1:9100", "in brackets"},
                      BadAddress{"RepeatedOption", "tcp://h?connect=5&connect=9",
                                 "connect given twice"},
                      BadAddress{"RepeatedOptionSameValue", "serial:/dev/x?baud=9600&baud=9600",
                                 "baud given twice"},
                      BadAddress{"GapZero", "tcp://h?gap=0", "bad value"},
                      BadAddress{"RetryOverCap", "tcp://h?retry=11", "bad value"},
                      BadAddress{"RetryNegative", "tcp://h?retry=-1", "bad value"},
                      BadAddress{"RetryTwice", "tcp://h?retry=1&retry=2", "retry given twice"},
                      BadAddress{"RetryOnSerial", "serial:/dev/x?retry=1", "unknown option"},
                      BadAddress{"OptionWithoutValue", "tcp://h?gap", "NAME=VALUE"},
                      BadAddress{"EmptyOption", "tcp://h?gap=5&", "NAME=VALUE"},
                      BadAddress{"SerialNoDevice", "serial:", "unknown port address"},
                      BadAddress{"SerialBaudText", "serial:/dev/x?baud=fast", "bad value"},
                      BadAddress{"SerialParityMark", "serial:/dev/x?parity=mark", "bad value"},
                      BadAddress{"SerialStopThree", "serial:/dev/x?stop=3", "bad value"},
                      BadAddress{"SerialDataNine", "serial:/dev/x?data=9", "bad value"},
                      BadAddress{"SerialFlowUnknown", "serial:/dev/x?flow=dtr", "bad value"},
                      BadAddress{"FileNoPath", "file:", "unknown port address"},
                      BadAddress{"FileUnknownOption", "file:/x?baud=1", "unknown option"},
                      BadAddress{"SimWithOptions", "sim?gap=5", "no options"},
                      // A Windows COM port's name is no address elsewhere.
                      BadAddress{"ComPortName", "COM3", "unknown port address"}),
    [](const ::testing::TestParamInfo<BadAddress>& info) { return info.param.name; });

// A spelling of an address and the key it must be reduced to; several rows share a key on purpose.
struct KeyRow {
  std::string name;
  std::string uri;
  std::string key;  // "" when refused
};

class PrinterKeyTest : public ::testing::TestWithParam<KeyRow> {};

TEST_P(PrinterKeyTest, OneSpellingPerPrinter) {
  std::string error;
  EXPECT_EQ(GetParam().key, palvex::ports::PrinterKeyOfAddress(GetParam().uri, &error)) << error;
  // Key and error text exclude each other: the text must be empty exactly when a key came back, so
  // a refusal cannot pass silently and a success cannot leave a message behind.
  EXPECT_EQ(GetParam().key.empty(), !error.empty()) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PrinterKeyTest,
    ::testing::Values(
        KeyRow{"DefaultPort", "tcp://10.0.0.1", "tcp://10.0.0.1:9100"},
        KeyRow{"OptionsLeftOut", "tcp://10.0.0.1:9100?connect=500", "tcp://10.0.0.1:9100"},
        KeyRow{"OtherPort", "tcp://10.0.0.1:9101", "tcp://10.0.0.1:9101"},
        // The connect reads a leading 0 as octal, as inet_aton does.
        KeyRow{"OctalPart", "tcp://010.0.0.1", "tcp://8.0.0.1:9100"},
        KeyRow{"ShortForm", "tcp://10.1", "tcp://10.0.0.1:9100"},
        KeyRow{"NameInLowerCase", "tcp://Printer.LOCAL", "tcp://printer.local:9100"},
        KeyRow{"Ipv6ShortForm", "tcp://[0:0:0::1]:9100", "tcp://[::1]:9100"},
        KeyRow{"Ipv6UpperCase", "tcp://[FE80::A]", "tcp://[fe80::a]:9100"},
        KeyRow{"Ipv4Mapped", "tcp://[::ffff:10.0.0.1]", "tcp://10.0.0.1:9100"},
        KeyRow{"SerialAndFileAlike", "serial:/dev//ttyUSB0?baud=115200", "device:/dev/ttyUSB0"},
        KeyRow{"FileDotParts", "file:/dev/./usb/lp0/", "device:/dev/usb/lp0"},
        KeyRow{"PathCaseKept", "serial:/dev/ttyUSB0X", "device:/dev/ttyUSB0X"},
        KeyRow{"Sim", "sim", "sim"}, KeyRow{"Refused", "tcp://::1", ""}),
    [](const ::testing::TestParamInfo<KeyRow>& info) { return info.param.name; });

// One errno and what it must turn into: the port status after a failed open, the port status after
// a failed read, and the result code that the open status leads to.
struct ErrorRow {
  std::string name;
  int err;
  uint32_t onOpen;
  uint32_t onRead;
  int32_t openResult;
};

class ErrorTableTest : public ::testing::TestWithParam<ErrorRow> {};

// Follows an error through two steps, errno to port status and port status to result code. The
// second step starts from the row's onOpen, not from what StatusOnOpen returned, so a wrong first
// step does not disturb the check of the second.
TEST_P(ErrorTableTest, SystemErrorBecomesStatusAndResult) {
  const ErrorRow& r = GetParam();
  EXPECT_EQ(palvex::ports::StatusOnOpen(r.err), r.onOpen);
  EXPECT_EQ(palvex::ports::StatusOnTransfer(r.err, true), r.onRead);
  EXPECT_RESULT(palvex::ports::ResultOfPortStatus(r.onOpen), r.openResult);
  // The number must survive both as a field and in the text: an errno of 13 has to appear in the
  // message as "(errno 13)".
  const palvex::ports::PortError words = palvex::ports::OpenError(r.err, "cannot open x");
  EXPECT_EQ(words.osError, r.err);
  EXPECT_NE(std::string::npos, words.message.find("(errno " + std::to_string(r.err) + ")"));
}

// The same errno can mean different things at different moments: ETIMEDOUT is a timeout on open
// but a disconnect on read, and ENODEV is an unavailable port on open but a disconnect on read.
// ECONNREFUSED and EACCES are specific on open only and give the general READ_FAILED on read.
// ENOMEM shows the general outcome on both sides, IO_ERROR on open and READ_FAILED on read.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorTableTest,
    ::testing::Values(ErrorRow{"Refused", ECONNREFUSED, PALVEX_PORT_UNAVAILABLE,
                               PALVEX_PORT_READ_FAILED, PALVEX_ERROR_PORT_UNAVAILABLE},
                      ErrorRow{"HostUnreachable", EHOSTUNREACH, PALVEX_PORT_UNAVAILABLE,
                               PALVEX_PORT_READ_FAILED, PALVEX_ERROR_PORT_UNAVAILABLE},
                      ErrorRow{"NoSuchFile", ENOENT, PALVEX_PORT_UNAVAILABLE,
                               PALVEX_PORT_READ_FAILED, PALVEX_ERROR_PORT_UNAVAILABLE},
                      ErrorRow{"NoSuchDevice", ENODEV, PALVEX_PORT_UNAVAILABLE,
                               PALVEX_PORT_DISCONNECTED, PALVEX_ERROR_PORT_UNAVAILABLE},
                      ErrorRow{"PermissionDenied", EACCES, PALVEX_PORT_UNAVAILABLE,
                               PALVEX_PORT_READ_FAILED, PALVEX_ERROR_PORT_UNAVAILABLE},
                      ErrorRow{"InUse", EBUSY, PALVEX_PORT_UNAVAILABLE, PALVEX_PORT_READ_FAILED,
                               PALVEX_ERROR_PORT_UNAVAILABLE},
                      ErrorRow{"TimedOut", ETIMEDOUT, PALVEX_PORT_TIMEOUT, PALVEX_PORT_DISCONNECTED,
                               PALVEX_ERROR_TIMEOUT},
                      ErrorRow{"Reset", ECONNRESET, PALVEX_PORT_IO_ERROR, PALVEX_PORT_DISCONNECTED,
                               PALVEX_ERROR_PORT_IO},
                      ErrorRow{"BrokenPipe", EPIPE, PALVEX_PORT_IO_ERROR, PALVEX_PORT_DISCONNECTED,
                               PALVEX_ERROR_PORT_IO},
                      ErrorRow{"DeviceGone", EIO, PALVEX_PORT_IO_ERROR, PALVEX_PORT_DISCONNECTED,
                               PALVEX_ERROR_PORT_IO},
                      ErrorRow{"Invalid", EINVAL, PALVEX_PORT_INVALID_ARGUMENT,
                               PALVEX_PORT_READ_FAILED, PALVEX_ERROR_INVALID_ARGUMENT},
                      ErrorRow{"Other", ENOMEM, PALVEX_PORT_IO_ERROR, PALVEX_PORT_READ_FAILED,
                               PALVEX_ERROR_PORT_IO}),
    [](const ::testing::TestParamInfo<ErrorRow>& info) { return info.param.name; });

// The false selects the write direction. ENOSPC, a full device, gives the write's own failure
// status, while EPIPE is a disconnect in both directions.
TEST(ErrorTableTest, WritesFailWithTheirOwnStatus) {
  EXPECT_PORT_STATUS(PALVEX_PORT_WRITE_FAILED, palvex::ports::StatusOnTransfer(ENOSPC, false));
  EXPECT_PORT_STATUS(PALVEX_PORT_DISCONNECTED, palvex::ports::StatusOnTransfer(EPIPE, false));
}

}  // namespace
