#include "cli/serve/sim_faults.h"

#include <utility>

namespace palvex::serve {
namespace {

using palvex::sim::CommandKind;

const std::pair<const char*, CommandKind> kCommands[] = {
    {"load", CommandKind::DeviceInfoRequest}, {"write", CommandKind::DeviceInfoWrite},
    {"block-put", CommandKind::BlockStore},   {"block-get", CommandKind::BlockGet},
    {"block-delete", CommandKind::BlockDelete}, {"block-list", CommandKind::BlockInfo},
    {"mode-in", CommandKind::ModeIn},         {"mode-out", CommandKind::ModeOut},
};

}  // namespace

std::optional<SimFault> ParseSimFault(const std::string& text, std::string* error) {
  const size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  const std::string command = colon == std::string::npos ? "" : text.substr(colon + 1);
  SimFault fault{};
  if (kind == "silent") {
    fault.kind = palvex::sim::Fault::Kind::Silent;
  } else if (kind == "refuse") {
    fault.kind = palvex::sim::Fault::Kind::Refuse;
  } else {
    if (error) *error = "\"" + text + "\": expected silent:COMMAND or refuse:COMMAND";
    return std::nullopt;
  }
  for (const auto& [name, value] : kCommands) {
    if (command == name) {
      fault.command = value;
      return fault;
    }
  }
  if (error) *error = "\"" + text + "\": COMMAND is one of " + SimFaultCommands();
  return std::nullopt;
}

std::string SimFaultCommands() {
  std::string words;
  for (const auto& entry : kCommands) {
    if (!words.empty()) words += ", ";
    words += entry.first;
  }
  return words;
}

}  // namespace palvex::serve
