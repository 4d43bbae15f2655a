/*
 * Parses a port address into a PortAddress: its kind, its target and the options that kind
 * accepts. ParsePortAddress() cuts the options off first and splits them into name and value
 * pairs, then recognises the target and hands each pair to the option function of its kind. Values
 * that are not given keep what PortAddress starts with. The first failure ends the parse with its
 * words in `error`, and no partly filled address is returned.
 */
#include "ports/port_uri.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "ports/device_name.h"

namespace palvex::ports {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// A decimal number from `low` to `high`, nothing else.
std::optional<uint32_t> Number(const std::string& text, uint32_t low, uint32_t high) {
  // Ten digits are enough for any 32-bit value and cannot overflow the 64-bit sum. Leading zeros
  // count towards the ten: "0000009100" is 9100, but with one more zero it is refused.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // The range is checked on the 64-bit value: 4294967297 would otherwise be cut to 1 by the cast
  // and pass.
  if (value < low || value > high) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Splits "baud=9600&parity=even" into its pairs in the order given. Names and values are not
// judged here, and nothing is unescaped.
bool SplitOptions(const std::string& query, Options* out, std::string* error) {
  size_t at = 0;
  // The "<=" gives an empty query, or one that ends in "&", a last empty item, which is then
  // refused: "sim?" and "gap=5&" are both errors.
  while (at <= query.size()) {
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string item = query.substr(at, end - at);
    const size_t eq = item.find('=');
    // Only an empty name is refused here. "gap=" passes with an empty value, which Number() turns
    // down later.
    if (item.empty() || eq == std::string::npos || eq == 0) {
      *error = "option \"" + item + "\" is not NAME=VALUE";
      return false;
    }
    const std::string name = item.substr(0, eq);
    // A repeated option would leave it unclear which value was meant.
    for (const auto& option : *out) {
      if (option.first != name) continue;
      *error = "option " + name + " given twice (" + name + "=" + option.second + " and " + item +
               "); give it once";
      return false;
    }
    // The split is at the first "=", so a value may itself hold one: "a=b=c" is the name "a" with
    // the value "b=c".
    out->emplace_back(name, item.substr(eq + 1));
    at = end + 1;
  }
  return true;
}

// Returns false every time, so that a caller can set the words and fail in one statement.
bool Refuse(const std::string& name, const std::string& value, std::string* error) {
  *error = "bad value \"" + value + "\" for option " + name;
  return false;
}

// Handles the option that all stream ports share. There are three outcomes: false is a bad value,
// true with `known` set means the option was taken, and true with `known` still false leaves the
// name to the caller, which must therefore have cleared `known` first.
bool StreamOption(const std::string& name, const std::string& value, StreamOptions* o, bool* known,
                  std::string* error) {
  if (name != "gap") return true;
  *known = true;
  const auto ms = Number(value, 1, 60000);
  if (!ms) return Refuse(name, value, error);
  o->quietGapMs = *ms;
  return true;
}

bool TcpOption(const std::string& name, const std::string& value, TcpOptions* o,
               std::string* error) {
  bool known = false;
  if (!StreamOption(name, value, o, &known, error)) return false;
  if (known) return true;
  if (name == "connect") {
    const auto ms = Number(value, 1, 600000);
    if (!ms) return Refuse(name, value, error);
    o->connectTimeoutMs = *ms;
    return true;
  }
  if (name == "retry") {
    const auto retries = Number(value, 0, kMostConnectRetries);
    // This tests whether there is a number, not whether it is nonzero: "retry=0" is valid and
    // stored as 0.
    if (!retries) return Refuse(name, value, error);
    o->connectRetries = *retries;
    return true;
  }
  *error = "unknown option " + name + " for tcp";
  return false;
}

bool SerialOption(const std::string& name, const std::string& value, SerialOptions* o,
                  std::string* error) {
  bool known = false;
  if (!StreamOption(name, value, o, &known, error)) return false;
  if (known) return true;
  if (name == "baud") {
    // Only the range is checked here, so an odd rate such as 12345 passes the parser.
    const auto baud = Number(value, 50, 4000000);
    if (!baud) return Refuse(name, value, error);
    o->baud = *baud;
  } else if (name == "data") {
    const auto bits = Number(value, 5, 8);
    if (!bits) return Refuse(name, value, error);
    // The narrowing is lossless, since Number() has already limited the value to 5 to 8.
    o->dataBits = static_cast<uint8_t>(*bits);
  } else if (name == "stop") {
    const auto bits = Number(value, 1, 2);
    if (!bits) return Refuse(name, value, error);
    o->stopBits = static_cast<uint8_t>(*bits);
  } else if (name == "parity") {
    // Words are matched exactly and in lower case: "parity=Even" is refused.
    if (value == "none") o->parity = Parity::None;
    else if (value == "even") o->parity = Parity::Even;
    else if (value == "odd") o->parity = Parity::Odd;
    else return Refuse(name, value, error);
  } else if (name == "flow") {
    if (value == "none") o->flow = FlowControl::None;
    else if (value == "rtscts") o->flow = FlowControl::RtsCts;
    else if (value == "xonxoff") o->flow = FlowControl::XonXoff;
    else return Refuse(name, value, error);
  } else {
    *error = "unknown option " + name + " for serial";
    return false;
  }
  return true;
}

bool FileOption(const std::string& name, const std::string& value, DeviceFileOptions* o,
                std::string* error) {
  bool known = false;
  if (!StreamOption(name, value, o, &known, error)) return false;
  if (known) return true;
  *error = "unknown option " + name + " for file";
  return false;
}

// "HOST[:PORT]" or "[V6ADDRESS][:PORT]".
bool HostAndPort(const std::string& text, TcpOptions* o, std::string* error) {
  std::string rest;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) {
      *error = "missing ] in " + text;
      return false;
    }
    // For "[::1]:9100" the "]" is at 4, so the host is the 3 characters "::1", without brackets,
    // and the rest is ":9100".
    o->host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  } else {
    const size_t colon = text.find(':');
    // With two or more colons and no brackets, the last group of an IPv6 address could not be told
    // from a port.
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
      *error = "tcp://" + text +
               ": an IPv6 address goes in brackets, the port after them, e.g. tcp://[::1]:9100";
      return false;
    }
    // Without a colon, `colon` is npos and substr() takes the whole text as the host.
    o->host = text.substr(0, colon);
    rest = colon == std::string::npos ? "" : text.substr(colon);
  }
  if (o->host.empty()) {
    *error = "no host in tcp://" + text;
    return false;
  }
  // No port was given, so o->port keeps the value it came with.
  if (rest.empty()) return true;
  // The rest must start with ":", so "[::1]9100" is refused, and so is "host:", whose number is
  // empty.
  const auto port = rest[0] == ':' ? Number(rest.substr(1), 1, 65535) : std::nullopt;
  if (!port) {
    *error = "bad port in tcp://" + text + " (1 to 65535)";
    return false;
  }
  o->port = static_cast<uint16_t>(*port);
  return true;
}

}  // namespace

std::optional<PortAddress> ParsePortAddress(const std::string& uri, std::string* error) {
  PortAddress address;
  // The search is left to OptionsStart() because the first "?" can belong to a Windows device
  // path.
  const size_t question = OptionsStart(uri);
  const std::string target = uri.substr(0, question);
  Options options;
  // Options are split before the target is looked at, so a malformed option is reported even when
  // the address itself is unknown.
  if (question != std::string::npos && !SplitOptions(uri.substr(question + 1), &options, error)) {
    return std::nullopt;
  }
  bool ok = true;
  if (target == "sim") {
    address.kind = PortAddress::Kind::Sim;
    if (!options.empty()) {
      *error = "sim takes no options";
      return std::nullopt;
    }
  } else if (target.rfind("tcp://", 0) == 0) {
    address.kind = PortAddress::Kind::Tcp;
    ok = HostAndPort(target.substr(6), &address.tcp, error);
    // `ok` in the condition stops at the first bad option, which keeps its words in `error`. After
    // a bad host or port the loop does not run at all.
    for (size_t i = 0; ok && i < options.size(); ++i) {
      ok = TcpOption(options[i].first, options[i].second, &address.tcp, error);
    }
  } else if (target.rfind("serial:", 0) == 0 && target.size() > 7) {
    address.kind = PortAddress::Kind::Serial;
    // The 7 characters of "serial:" are cut off. The size test above keeps a bare "serial:" from
    // becoming a line with an empty device name.
    address.serial.device = target.substr(7);
    for (size_t i = 0; ok && i < options.size(); ++i) {
      ok = SerialOption(options[i].first, options[i].second, &address.serial, error);
    }
  } else if (target.rfind("file:", 0) == 0 && target.size() > 5) {
    address.kind = PortAddress::Kind::File;
    address.file.path = target.substr(5);
    for (size_t i = 0; ok && i < options.size(); ++i) {
      ok = FileOption(options[i].first, options[i].second, &address.file, error);
    }
  } else if (IsBareSerialLine(target)) {
    // A serial line by its name alone, at the default parameters; options go with serial:.
    if (!options.empty()) {
      *error = target + " takes no options; give them as serial:" + uri;
      return std::nullopt;
    }
    address.kind = PortAddress::Kind::Serial;
    address.serial.device = target;
  } else {
    *error = "unknown port address \"" + uri +
             "\" (sim, tcp://HOST[:PORT], serial:DEVICE[?baud=N...], file:PATH)";
    return std::nullopt;
  }
  // Failures from the host and option steps end here, and the half-filled address is dropped.
  if (!ok) return std::nullopt;
  return address;
}

}  // namespace palvex::ports
