// A transaction followed by a transmit-status request. The link builds the status
// command and parser itself, so this one file knows those two classes directly.
#include "commands/transmit_status_command.h"
#include "commands/transmit_status_parser.h"
#include "link/engine_base.h"

namespace {
constexpr uint8_t kStatusParameter = 0xFF;  // not used by the status command
constexpr uint32_t kStatusTransactTimeoutMs = 1;
}  // namespace

int32_t CEngineBase::TransactWithStatus(ICommander* command, IParser* parser) {
  if (command == nullptr || parser == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;

  CTransmitStatusCommand statusCommand;
  statusCommand.Build(kFunctionStatusByte, kStatusParameter, nullptr);
  CTransmitStatusParser statusParser;
  statusParser.SetFunction(kFunctionStatusByte);
  const std::vector<ICommander*> commands{command, &statusCommand};
  const std::vector<IParser*> parsers{&statusParser, parser};

  // Discard whatever is already waiting at the port; a printer that keeps answering
  // stops the drain after kDiscardReadLimit Reads or kDiscardTimeMs.
  const uint32_t drainStart = clock->NowMs();
  for (uint32_t reads = 0; reads < kDiscardReadLimit && ReceiveBytes(0) == PALVEX_SUCCESS &&
                           ElapsedMs(drainStart, clock->NowMs()) <= kDiscardTimeMs;
       ++reads) {
  }
  int32_t result = TransactAll(commands, parsers, kStatusTransactTimeoutMs);
  if (result == PALVEX_SUCCESS) {
    // Only the caller's parser holding data counts: the status byte alone is not an answer.
    ByteBuffer data;
    result = parser->GetData(&data) == PALVEX_SUCCESS && !data.Empty() ? PALVEX_SUCCESS
                                                                       : PALVEX_ERROR_NOT_FOUND;
  }
  ReceiveBytes(0);
  return result;
}
