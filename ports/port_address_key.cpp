/*
 * Turns a port address into a text key, so that different spellings of the same target can compare
 * equal. The address is parsed first, then its host or path is brought to one form; options such
 * as the baud rate leave no mark on the key.
 */
#include <algorithm>
#include <string>

#include "palvex/ports/port_open.h"
#include "ports/device_name.h"
#include "ports/net_address.h"
#include "ports/port_uri.h"

namespace palvex::ports {
namespace {

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The path without repeated "/" and without "." parts; ".." is kept (it depends on links).
std::string PlainPath(const std::string& path) {
  // "/dev//./ttyS0" splits into "", "dev", "", "." and "ttyS0" and comes out as "/dev/ttyS0"; a
  // trailing "/" is dropped too.
  std::string out;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, end - at);
    if (end < path.size() && at == 0 && part.empty()) out = "/";
    if (!part.empty() && part != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
    at = end + 1;
  }
  // A path such as "." leaves nothing over and is returned as given.
  return out.empty() ? path : out;
}

}  // namespace

std::string PrinterKeyOfAddress(const std::string& uri, std::string* error) {
  std::string words;
  const std::optional<PortAddress> address = ParsePortAddress(uri, &words);
  // Set on success too, where it becomes "". A valid address never gives an empty key, so ""
  // always means a refusal.
  if (error != nullptr) *error = words;
  if (!address) return "";
  switch (address->kind) {
    case PortAddress::Kind::Sim: return "sim";
    case PortAddress::Kind::Tcp: {
      std::string host = NumericHost(address->tcp.host);
      if (host.empty()) host = LowerCase(address->tcp.host);
      return "tcp://" + host + ":" + std::to_string(address->tcp.port);
    }
    // Serial and file addresses share the "device:" prefix, so both ways of naming one device give
    // the same key.
    case PortAddress::Kind::Serial:
      return "device:" + PlainPath(ComparedDeviceName(address->serial.device));
    case PortAddress::Kind::File:
      return "device:" + PlainPath(ComparedDeviceName(address->file.path));
  }
  return "";
}

}  // namespace palvex::ports
