/*
 * Turns probe results into inventory text or JSON lines, reads an inventory back, and works out
 * what changed between the two. Identities written to an inventory have their separator characters
 * replaced, and the comparison treats fresh identities the same way, so that both sides match as
 * text. Addresses are compared by a printer key where there is one, not by their spelling. The
 * comparison yields change records, which are then rendered one at a time as text or JSON.
 */
#include "cli/status/discover_inventory.h"

#include <map>
#include <set>

#include "palvex/ports/port_open.h"
#include "tasks/json_text.h"

namespace palvex::status {
namespace {

// Falls back to the address itself when the key is empty, so that such addresses stay distinct and
// do not all share one key.
std::string Key(const std::string& uri) {
  const std::string key = ports::PrinterKeyOfAddress(uri);
  return key.empty() ? uri : key;
}

// "192.0.2.20:9100" of "tcp://192.0.2.20:9100"; the address itself for another form.
std::string HostPortName(const std::string& uri) {
  return uri.rfind("tcp://", 0) == 0 ? uri.substr(6) : uri;
}

// A name, with no white space or "#" (the inventory's separators).
std::string Tidy(const std::string& text) {
  std::string tidy;
  for (char c : text) tidy += (c == ' ' || c == '\t' || c == '#' || c == '\n') ? '_' : c;
  return tidy;
}

std::string Comment(const Found& found) {
  std::string comment;
  if (!found.identity.model.empty()) {
    comment += (comment.empty() ? "" : " ") + ("model=" + Tidy(found.identity.model));
  }
  comment += (comment.empty() ? "" : " ") + std::string(ReadingText(found.reading));
  if (!found.identifyWhy.empty()) comment += "; not identified: " + found.identifyWhy;
  return comment;
}

}  // namespace

std::string InventoryText(const std::vector<Found>& found, const std::string& heading) {
  std::string text = "# " + heading + "\n";
  std::set<std::string> names;
  for (const Found& entry : found) {
    if (!entry.printer) continue;
    const std::string base =
        entry.identity.identity.empty() ? HostPortName(entry.uri) : Tidy(entry.identity.identity);
    // Names must be distinct: two printers that report one identity get a number each.
    std::string name = base;
    // Tries names until one is free, also against names that look numbered already: with A and A-2
    // taken, another A becomes A-3.
    for (int n = 2; !names.insert(name).second; ++n) name = base + "-" + std::to_string(n);
    // The identity as the field fleet checks before it touches the printer.
    const std::string serial = entry.identity.identity.empty()
                                   ? ""
                                   : fleet::kIdentityField + Tidy(entry.identity.identity) + "   ";
    text += entry.uri + "   " + name + "   " + serial + "# " + Comment(entry) + "\n";
  }
  for (const Found& entry : found) {
    if (entry.printer) continue;
    text += "# " + entry.uri + "   open, not a printer: " + entry.reading.why + "\n";
  }
  return text;
}

std::string JsonLines(const std::vector<Found>& found) {
  std::string text;
  for (const Found& entry : found) {
    std::string line = "{\"uri\":" + tasks::JsonString(entry.uri);
    line += std::string(",\"printer\":") + (entry.printer ? "true" : "false");
    if (entry.printer) {
      line += ",\"state\":" + tasks::JsonString(tasks::ReadinessName(entry.reading.readiness));
      // Dereferenced without a test: an entry marked as a printer must carry a status byte.
      line += ",\"statusByte\":" + std::to_string(*entry.reading.statusByte);
    }
    if (entry.identified) {
      line += ",\"model\":" + tasks::JsonString(entry.identity.model);
      line += ",\"identity\":" + tasks::JsonString(entry.identity.identity);
    }
    const std::string why = entry.printer ? entry.identifyWhy : entry.reading.why;
    if (!why.empty()) line += ",\"why\":" + tasks::JsonString(why);
    text += line + "}\n";
  }
  return text;
}

// Pairs each printer from ParseInventory with the raw line it came from, found by its line number,
// since the older form keeps the identity in a comment.
std::vector<KnownPrinter> KnownPrinters(const std::string& text,
                                        std::vector<fleet::LineProblem>* problems) {
  std::vector<std::string> lines{""};  // numbered from 1
  // Running while start <= size makes the text after the last newline a line too, even when empty:
  // "a\n" gives the lines "a" and "".
  for (size_t start = 0; start <= text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<KnownPrinter> known;
  for (fleet::Printer& printer : fleet::ParseInventory(text, problems)) {
    KnownPrinter entry{std::move(printer), ""};
    entry.identity = entry.printer.identity;
    if (!entry.identity.empty()) {
      known.push_back(std::move(entry));
      continue;
    }
    // An inventory written before the field: the identity in the line's comment.
    const std::string& line = entry.printer.line < lines.size() ? lines[entry.printer.line] : "";
    const size_t hash = line.find('#');
    // Searched for from the "#" on, so that the same text in the address or name is not taken for
    // it.
    const size_t at = hash == std::string::npos ? hash : line.find("identity=", hash);
    if (at != std::string::npos) {
      // 9 is the length of "identity=". The value ends at the next blank; without one, the count
      // exceeds what remains and substr takes the rest of the line.
      const size_t from = at + 9;
      entry.identity = line.substr(from, line.find_first_of(" \t", from) - from);
    }
    known.push_back(std::move(entry));
  }
  return known;
}

// Works in three passes: by address, by identity for what is left, then over the inventory entries
// still unmatched. Suppose the inventory has X at A and Y at B, both scanned, and Y now answers at
// A while B is silent: the first pass rejects A because X and Y differ, the second reports Y moved
// from B to A, the third reports X missing at A.
std::vector<Change> Compare(const std::vector<KnownPrinter>& known, const std::vector<Found>& found,
                            const std::vector<std::string>& scanned) {
  std::map<std::string, const KnownPrinter*> byAddress;
  for (const KnownPrinter& entry : known) byAddress[Key(entry.printer.uri)] = &entry;
  std::set<const KnownPrinter*> matched;
  std::vector<const Found*> elsewhere;  // printers at an address the inventory lacks
  // First by address: a printer where the inventory has one is that one, unless both
  // identities are known and differ (another printer took its place).
  for (const Found& entry : found) {
    if (!entry.printer) continue;
    const auto at = byAddress.find(Key(entry.uri));
    // Put through Tidy because the inventory stores it so: "AB 12" read from the printer must
    // equal "AB_12" in the file.
    const std::string identity = Tidy(entry.identity.identity);
    if (at != byAddress.end() &&
        (identity.empty() || at->second->identity.empty() || at->second->identity == identity)) {
      matched.insert(at->second);
    } else {
      elsewhere.push_back(&entry);
    }
  }
  // Then by identity, among the inventory's printers not found at their address.
  std::vector<Change> changes;
  // Has to wait for the whole address pass: an entry still found at its own address must not be
  // claimed by another printer that reports the same identity.
  for (const Found* entry : elsewhere) {
    const std::string identity = Tidy(entry->identity.identity);
    const KnownPrinter* was = nullptr;
    for (const KnownPrinter& candidate : known) {
      if (!identity.empty() && candidate.identity == identity && matched.count(&candidate) == 0) {
        was = &candidate;
        break;
      }
    }
    if (was != nullptr) {
      // Marked as matched, so that one inventory entry explains at most one move and is not
      // reported missing below.
      matched.insert(was);
      changes.push_back(
          {Change::Kind::Moved, entry->uri, was->printer.uri, was->printer.name, identity});
    } else {
      changes.push_back({Change::Kind::New, entry->uri, "", "", identity});
    }
  }
  std::set<std::string> looked;
  for (const std::string& uri : scanned) looked.insert(Key(uri));
  for (const KnownPrinter& entry : known) {
    if (matched.count(&entry) != 0 || looked.count(Key(entry.printer.uri)) == 0) continue;
    changes.push_back(
        {Change::Kind::Missing, entry.printer.uri, "", entry.printer.name, entry.identity});
  }
  return changes;
}

std::string ChangeText(const Change& change) {
  const std::string identity = change.identity.empty() ? "" : "  identity=" + change.identity;
  switch (change.kind) {
    case Change::Kind::New: return "new      " + change.uri + identity;
    case Change::Kind::Missing: return "missing  " + change.uri + "  " + change.name + identity;
    case Change::Kind::Moved:
      return "moved    " + change.uri + "  " + change.name + identity + "  (was at " + change.from +
             ")";
  }
  return "";
}

std::string ChangeJson(const Change& change) {
  const char* kind = change.kind == Change::Kind::New       ? "new"
                     : change.kind == Change::Kind::Missing ? "missing"
                                                            : "moved";
  std::string json =
      std::string("{\"change\":\"") + kind + "\",\"uri\":" + tasks::JsonString(change.uri);
  // Empty fields are left out, so a New or Missing record, whose from is empty, has no such key.
  if (!change.from.empty()) json += ",\"from\":" + tasks::JsonString(change.from);
  if (!change.name.empty()) json += ",\"name\":" + tasks::JsonString(change.name);
  if (!change.identity.empty()) json += ",\"identity\":" + tasks::JsonString(change.identity);
  return json + "}";
}

}  // namespace palvex::status
