/*
 * Looks commands up by a word in one constant table and lists its words. The search compares
 * exactly, case included, and takes the first equal entry; the table's order is also the order of
 * both listings.
 */
#include "sim/command_names.h"

#include <utility>

namespace palvex::sim {
namespace {

struct Named {
  const char* name;
  CommandKind kind;
  bool older;  // accepted, not offered in help texts
};

// Two words may share a kind, as load and devinfo do. The older rows stand last because
// CommandNames keeps this order.
constexpr Named kNames[] = {
    {"mode-in", CommandKind::ModeIn, false},
    {"mode-out", CommandKind::ModeOut, false},
    {"load", CommandKind::DeviceInfoRequest, false},
    {"write", CommandKind::DeviceInfoWrite, false},
    {"block-put", CommandKind::BlockStore, false},
    {"block-get", CommandKind::BlockGet, false},
    {"block-delete", CommandKind::BlockDelete, false},
    {"block-list", CommandKind::BlockInfo, false},
    {"status", CommandKind::TransmitStatus, false},
    {"devinfo", CommandKind::DeviceInfoRequest, true},
    {"devinfo-write", CommandKind::DeviceInfoWrite, true},
};

}  // namespace

std::optional<CommandKind> CommandNamed(const std::string& name) {
  for (const Named& entry : kNames) {
    if (name == entry.name) return entry.kind;
  }
  return std::nullopt;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const Named& entry : kNames) names.emplace_back(entry.name);
  return names;
}

std::string CommandNamesText() {
  std::string text;
  for (const Named& entry : kNames) {
    if (entry.older) continue;
    // The comma depends on the text so far, so a skipped row leaves none behind.
    if (!text.empty()) text += ", ";
    text += entry.name;
  }
  return text;
}

}  // namespace palvex::sim
