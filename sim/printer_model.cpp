/*
 * Turns one decoded command into the answers the simulated printer sends, and keeps what the
 * commands change. Answer picks a handler by kind; the handlers work on the device document, the
 * stored blocks and the mode flag, which last from one call to the next, while `settings` shapes
 * block sizes, forms and refusals. An empty list means that the command gets no answer. With
 * `refuse` set, writes, deletes and mode changes leave the state alone, and document and block
 * queries come back without data.
 */
#include "sim/printer_model.h"

#include "sim/block_requests.h"
#include "sim/paper.h"
#include "sim/reply_frames.h"

namespace palvex::sim {
namespace {

constexpr uint8_t kModeIdentifier = 0x5C;  // "\"
constexpr uint8_t kFn8Identifier = 0x25;   // "%"

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

std::vector<Bytes> PrinterModel::Answer(const DecodedCommand& command, bool refuse) {
  switch (command.kind) {
    case CommandKind::Reset: settingMode = false; return {};
    case CommandKind::ModeIn:
    case CommandKind::ModeOut:
    case CommandKind::RealTimeOther: return RealTime(command, refuse);
    case CommandKind::DeviceInfoRequest: return DeviceInfo(command, refuse);
    case CommandKind::DeviceInfoWrite: return {WriteDocument(command, refuse)};
    case CommandKind::BlockStore: return {StoreBlock(command, refuse)};
    case CommandKind::BlockGet: return GetBlock(command, refuse);
    case CommandKind::BlockDelete: return {DeleteBlock(command, refuse)};
    case CommandKind::BlockInfo: return BlockList(refuse);
    case CommandKind::TransmitStatus: return TransmitStatus(command);
    case CommandKind::DeviceInfoOther:
    case CommandKind::Ack:
    case CommandKind::Unknown: return {};
  }
  return {};
}

std::vector<Bytes> PrinterModel::RealTime(const DecodedCommand& command, bool refuse) {
  // Comes before the `refuse` test, so function 8 is accepted even then.
  if (command.function == 8) return {RealTimeAnswer(kFn8Identifier, kAccepted)};
  if (command.function != 6) return {};  // other real-time functions are not answered
  // A refused ModeIn or ModeOut leaves `settingMode` as it was; function 6 decoded as
  // RealTimeOther is refused in any case.
  if (refuse || command.kind == CommandKind::RealTimeOther) {
    return {RealTimeAnswer(kModeIdentifier, kRefused)};
  }
  settingMode = command.kind == CommandKind::ModeIn;
  return {RealTimeAnswer(kModeIdentifier, kAccepted)};
}

std::vector<Bytes> PrinterModel::DeviceInfo(const DecodedCommand& command, bool refuse) const {
  // m 0xFF is left out of the command, so an empty payload is the plain request too.
  const bool prefixed =
      !command.payload.empty() && command.payload[0] == 0x01 && !settings.plainFormOnly;
  const Bytes data = refuse ? Bytes{} : TextBytes(document.Text());
  // The prefixed form needs data to carry. A request starting with 0x01 that is refused has empty
  // `data` and so gets the terminated form.
  if (prefixed && !data.empty()) return PrefixedBlocks(0x53, 0x24, data, settings.blockSize);
  return TerminatedBlocks(0x37, 0x7E, data, settings.blockSize);
}

Bytes PrinterModel::WriteDocument(const DecodedCommand& command, bool refuse) {
  if (refuse || settings.refuseWrites || command.payload.empty()) return WriteAnswer(kRefused);
  // The first payload byte is not part of the JSON; the empty test above keeps `begin() + 1` in
  // range.
  const Bytes json(command.payload.begin() + 1, command.payload.end());
  return WriteAnswer(document.Merge(json) ? kAccepted : kRefused);
}

Bytes PrinterModel::StoreBlock(const DecodedCommand& command, bool refuse) {
  if (refuse || settings.refuseWrites) return WriteAnswer(kRefused);
  auto request = ParseStore(command.payload);
  if (!request) return WriteAnswer(kRefused);
  blocks.Set(request->names.name1, request->names.name2, request->data);
  return WriteAnswer(kAccepted);
}

std::vector<Bytes> PrinterModel::GetBlock(const DecodedCommand& command, bool refuse) const {
  auto request = ParseGet(command.payload);
  auto block =
      request && !refuse ? blocks.Get(request->names.name1, request->names.name2) : std::nullopt;
  // A missing block is a hexadecimal answer without text, whichever form was asked for:
  // the raw form cannot carry zero bytes.
  if (!block || block->empty()) return TerminatedBlocks(0x3F, 0x70, {}, 0);
  // A block was found, so `request` is set here. With `plainFormOnly` even a raw request gets
  // hexadecimal text.
  if (request->raw && !settings.plainFormOnly) {
    return PrefixedBlocks(0x53, 0x23, *block, settings.blockSize);
  }
  return TerminatedBlocks(0x3F, 0x70, HexText(*block), settings.blockSize);
}

Bytes PrinterModel::DeleteBlock(const DecodedCommand& command, bool refuse) {
  if (refuse || settings.refuseWrites) return WriteAnswer(kRefused);
  auto names = ParseDelete(command.payload);
  // The order matters: Erase runs only on names that parsed, and a false from it is answered as a
  // refusal.
  if (!names || !blocks.Erase(names->name1, names->name2)) return WriteAnswer(kRefused);
  return WriteAnswer(kAccepted);
}

std::vector<Bytes> PrinterModel::BlockList(bool refuse) const {
  // A refusal is sent as the same terminated form with no text in it.
  const Bytes data = refuse ? Bytes{} : TextBytes(blocks.ListDocument());
  return TerminatedBlocks(0x3F, 0x71, data, settings.blockSize);
}

std::vector<Bytes> PrinterModel::TransmitStatus(const DecodedCommand& command) const {
  if (command.function == 1) {
    // The paper bits are added to the configured ones: 0x10 with NearEnd gives 0x10 | 0x03 = 0x13.
    return {{static_cast<uint8_t>(settings.transmitStatus | PaperBits(settings.paper))}};
  }
  if (command.function == 81) {
    // Two header bytes, the text and a closing zero: `AB` goes out as 37 42 41 42 00.
    Bytes answer{0x37, 0x42};
    answer.insert(answer.end(), settings.transmitStatusText.begin(),
                  settings.transmitStatusText.end());
    answer.push_back(0x00);
    return {answer};
  }
  return {};
}

}  // namespace palvex::sim
