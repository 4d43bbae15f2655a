// The link's transactions: send the commands, then read until a parser accepts the
// answer, acknowledging each block of a longer answer.
#include "link/answer_pace.h"
#include "link/engine_base.h"

namespace {

// A failed transaction returns only when its time-out has passed since it began, so that
// the printer has finished with the failed exchange before the next one starts.
int32_t Finish(IClock& clock, uint32_t startMs, uint32_t timeoutMs, int32_t code) {
  const uint32_t elapsed = ElapsedMs(startMs, clock.NowMs());
  if (elapsed < timeoutMs) clock.SleepMs(timeoutMs - elapsed);
  return code;
}

// The bytes that the commands' one send carries. A single command's bytes are sent from
// the command itself; several are gathered into `gathered`, up to the first command that
// has no bytes (what came before it is sent).
const ByteBuffer& CommandBytes(const std::vector<ICommander*>& commands, ByteBuffer& gathered) {
  size_t present = 0;
  for (ICommander* command : commands) present += command != nullptr ? 1 : 0;
  if (present == 1) {
    for (ICommander* command : commands) {
      if (command == nullptr) continue;
      const ByteBuffer* own = command->BuiltBytes(&gathered);
      return own != nullptr ? *own : gathered;  // nothing built: gathered stays empty
    }
  }
  ByteBuffer scratch;
  for (ICommander* command : commands) {
    if (command == nullptr) continue;
    const ByteBuffer* piece = command->BuiltBytes(&scratch);
    if (piece == nullptr) break;
    gathered.Append(*piece);
  }
  return gathered;
}

std::vector<ICommander*> CommandsOf(ICommander* command) {
  std::vector<ICommander*> commands;
  if (command != nullptr) commands.push_back(command);
  return commands;
}

std::vector<IParser*> ParsersOf(IParser* parser) {
  std::vector<IParser*> parsers;
  if (parser != nullptr) parsers.push_back(parser);
  return parsers;
}

}  // namespace

int32_t CEngineBase::Transact(ICommander* command, IParser* parser, uint32_t timeoutMs) {
  return TransactAll(CommandsOf(command), ParsersOf(parser), timeoutMs);
}

int32_t CEngineBase::TransactAll(const std::vector<ICommander*>& commands,
                                 const std::vector<IParser*>& parsers, uint32_t timeoutMs) {
  return RunTransaction(commands, parsers, timeoutMs, false, 0);
}

int32_t CEngineBase::TransactLarge(ICommander* command, IParser* parser, uint32_t timeoutMs) {
  return RunTransaction(CommandsOf(command), ParsersOf(parser), timeoutMs, false, kAnswerMsPerByte);
}

int32_t CEngineBase::ContinueAnswer(IParser* parser, uint32_t timeoutMs) {
  return RunTransaction({}, ParsersOf(parser), timeoutMs, true, 0);
}

int32_t CEngineBase::RunTransaction(const std::vector<ICommander*>& commands,
                                    const std::vector<IParser*>& parsers, uint32_t timeoutMs,
                                    bool keepFirst, uint32_t msPerByte) {
  if (port == nullptr) return PALVEX_ERROR_NO_ENGINE;
  const uint32_t startMs = clock->NowMs();

  if (!commands.empty()) {
    // Only before a send: a read-only transaction may be waiting for the very answer
    // that an earlier one gave up on.
    if (unsettled) DiscardStale();
    // Set through the send: an exception on the way leaves an answer that may come.
    unsettled = true;
    ByteBuffer gathered;
    const int32_t sent = SendBytes(CommandBytes(commands, gathered), timeoutMs);
    if (sent != PALVEX_SUCCESS || parsers.empty()) unsettled = false;
    if (sent != PALVEX_SUCCESS) return Finish(*clock, startMs, timeoutMs, sent);
    if (parsers.empty()) return PALVEX_SUCCESS;
    clock->SleepMs(kSendToReadPauseMs);
  }
  // Waiting for an answer: until one is complete, whatever comes belongs to this exchange.
  unsettled = true;

  // All blocks of the answer share one pace: the time-out (for an answer that can be
  // large, a little more for each byte received), so that a printer that keeps an answer
  // going is given up.
  AnswerPace pace(clock->NowMs(), timeoutMs, msPerByte);
  uint64_t answerBytes = 0;
  uint32_t repeats = 0;
  for (bool keep = keepFirst;; keep = false) {
    const int32_t received = ReceivePaced(pace, answerBytes, keep);
    if (received != PALVEX_SUCCESS) return Finish(*clock, startMs, timeoutMs, received);
    answerBytes += receiveBuffer.Size();
    if (answerBytes > answerLimit) {
      receiveBuffer.Release();  // an answer past its bound is nothing to keep
      return Finish(*clock, startMs, timeoutMs, PALVEX_ERROR_MALFORMED);
    }

    int32_t last = PALVEX_ERROR_MALFORMED;
    bool moreBlocks = false;
    for (IParser* parser : parsers) {
      if (parser == nullptr) continue;
      last = parser->Parse(receiveBuffer);
      if (last == kParseComplete) {
        unsettled = false;
        RememberAnswer();
        // The parser holds what it needs of the answer.
        if (receiveBuffer.Capacity() > kKeptReceiveCapacity) receiveBuffer.Release();
        return PALVEX_SUCCESS;
      }
      if (last == kParseMoreBlocks) {
        moreBlocks = true;
        break;
      }
    }
    if (!moreBlocks) {
      // In front of the answer's first block, an exact copy of the answer before, which
      // no parser takes, is a printer that sent that answer twice: the copy is dropped
      // and the read goes on as if it had not come.
      const bool repeat = answerBytes == receiveBuffer.Size() && repeats < kRepeatLimit &&
                          !lastAnswer.Empty() && receiveBuffer == lastAnswer;
      if (!repeat) return Finish(*clock, startMs, timeoutMs, last);
      ++repeats;
      answerBytes = 0;
      receiveBuffer.Clear();
      continue;
    }
    // A block asking for more that ended after the pace ran out ends the answer: blocks
    // that keep coming, each in time on its own, would otherwise hold the exchange until
    // the byte bound.
    if (pace.Exhausted(clock->NowMs(), answerBytes)) {
      receiveBuffer.Release();
      return Finish(*clock, startMs, timeoutMs, PALVEX_ERROR_TIMEOUT);
    }

    const int32_t acked = SendBytes(ByteBuffer{kAck}, kAckTimeoutMs);
    if (acked != PALVEX_SUCCESS) return Finish(*clock, startMs, timeoutMs, acked);
  }
}

void CEngineBase::RememberAnswer() {
  if (receiveBuffer.Size() <= kRememberedAnswerLimit) {
    lastAnswer = receiveBuffer;
  } else {
    lastAnswer.Release();
  }
}
