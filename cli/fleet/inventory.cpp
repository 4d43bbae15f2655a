#include "cli/fleet/inventory.h"

#include <algorithm>
#include <map>
#include <optional>

#include "palvex/ports/port_open.h"

namespace palvex::fleet {
namespace {

constexpr const char* kForms = "sim, tcp://HOST[:PORT], serial:DEVICE or file:PATH";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The line without its comment and without white space at either end.
std::string Content(const std::string& line) {
  size_t end = line.size();
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
      end = i;
      break;
    }
  }
  size_t begin = 0;
  while (begin < end && IsBlank(line[begin])) ++begin;
  while (end > begin && IsBlank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

// Why `tcp://` + `rest` names no host and port; nothing when it does.
std::optional<std::string> TcpProblem(const std::string& rest) {
  const std::string where = rest.substr(0, rest.find('?'));
  std::string host = where;
  std::string port;
  if (StartsWith(where, "[")) {
    const size_t close = where.find(']');
    if (close == std::string::npos) return "no \"]\" after the IPv6 address";
    host = where.substr(1, close - 1);
    const std::string after = where.substr(close + 1);
    if (!after.empty() && after[0] != ':') return "\"" + after + "\" after the IPv6 address";
    if (!after.empty()) port = after.substr(1);
    if (after == ":") return "no port number after \":\"";
  } else if (const size_t colon = where.find(':'); colon != std::string::npos) {
    if (where.find(':', colon + 1) != std::string::npos) {
      return "an IPv6 address goes in brackets, the port after them, e.g. tcp://[::1]:9100";
    }
    host = where.substr(0, colon);
    port = where.substr(colon + 1);
    if (port.empty()) return "no port number after \":\"";
  }
  if (host.empty()) return "no host";
  if (!port.empty() &&
      (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
       std::stoul(port) == 0 || std::stoul(port) > 65535)) {
    return "\"" + port + "\" is no port number (1 to 65535)";
  }
  return std::nullopt;
}

// Why `uri` is no port address; nothing when it has a known form. Options after "?"
// are checked when the port is opened.
std::optional<std::string> AddressProblem(const std::string& uri) {
  if (uri == "sim" || StartsWith(uri, "sim?")) return std::nullopt;
  if (StartsWith(uri, "tcp://")) {
    if (auto problem = TcpProblem(uri.substr(6))) return "\"" + uri + "\": " + *problem;
    return std::nullopt;
  }
  for (const char* prefix : {"serial:", "file:"}) {
    const std::string form = prefix;
    if (!StartsWith(uri, form)) continue;
    if (uri.size() == form.size() || uri[form.size()] == '?') return "\"" + uri + "\": no device";
    return std::nullopt;
  }
  // A form of this system's own (on Windows a COM port by its name alone).
  if (!ports::PrinterKeyOfAddress(uri).empty()) return std::nullopt;
  return "\"" + uri + "\" is no port address (" + kForms + ")";
}

// Takes a last word `serial=VALUE` off the end of `*rest` into `*identity`; why it is bad
// when it gives no value.
std::optional<std::string> TakeIdentity(std::string* rest, std::string* identity) {
  size_t word = rest->size();
  while (word > 0 && !IsBlank((*rest)[word - 1])) --word;
  if (!StartsWith(rest->substr(word), kIdentityField)) return std::nullopt;
  *identity = rest->substr(word + std::string(kIdentityField).size());
  if (identity->empty()) return std::string("no identity after \"") + kIdentityField + "\"";
  while (word > 0 && IsBlank((*rest)[word - 1])) --word;
  rest->erase(word);
  return std::nullopt;
}

}  // namespace

std::vector<Printer> ParseInventory(const std::string& text, std::vector<LineProblem>* problems) {
  std::vector<Printer> printers;
  size_t begin = 0;
  // A byte-order mark that some editors put first.
  if (StartsWith(text, "\xEF\xBB\xBF")) begin = 3;
  for (size_t number = 1; begin < text.size(); ++number) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = Content(text.substr(begin, end - begin));
    begin = end + 1;
    if (line.empty()) continue;
    size_t split = 0;
    while (split < line.size() && !IsBlank(line[split])) ++split;
    Printer printer;
    printer.uri = line.substr(0, split);
    while (split < line.size() && IsBlank(line[split])) ++split;
    std::string rest = line.substr(split);
    if (auto problem = TakeIdentity(&rest, &printer.identity)) {
      problems->push_back({number, *problem});
      continue;
    }
    printer.name = rest.empty() ? printer.uri : rest;
    printer.line = number;
    if (auto problem = AddressProblem(printer.uri)) {
      problems->push_back({number, *problem});
      continue;
    }
    printers.push_back(std::move(printer));
  }
  CheckDistinct(printers, problems);
  std::stable_sort(problems->begin(), problems->end(),
                   [](const LineProblem& a, const LineProblem& b) { return a.line < b.line; });
  if (printers.empty() && problems->empty()) problems->push_back({0, "no printers listed"});
  return printers;
}

void CheckDistinct(const std::vector<Printer>& printers, std::vector<LineProblem>* problems) {
  std::map<std::string, const Printer*> keys;
  std::map<std::string, size_t> names;
  for (const Printer& printer : printers) {
    const bool repeatable = printer.uri == "sim" || StartsWith(printer.uri, "sim?");
    if (!repeatable) {
      // One printer in any spelling: the ports library's own reading of the address (the
      // default port, a name in lower case, a numeric address as the connect reads it).
      // Names are not looked up: that would wait on the network before any printer starts.
      // An address it refuses stays as written; opening its port reports why.
      std::string key = ports::PrinterKeyOfAddress(printer.uri);
      if (key.empty()) key = printer.uri;
      const auto [at, fresh] = keys.emplace(key, &printer);
      if (!fresh) {
        const Printer& first = *at->second;
        std::string words = printer.uri + " is already on line " + std::to_string(first.line);
        if (first.uri != printer.uri) words += " as " + first.uri;
        problems->push_back({printer.line, words});
        continue;
      }
    }
    const auto [at, fresh] = names.emplace(printer.name, printer.line);
    if (!fresh) {
      problems->push_back({printer.line, "the name \"" + printer.name + "\" is already on line " +
                                             std::to_string(at->second)});
    }
  }
}

}  // namespace palvex::fleet
