// The engine base: the host's port object, the engine lock, the clock and the link's
// receive buffer, and the link operations over them (send, receive, transact).
#ifndef PALVEX_LINK_ENGINE_BASE_H
#define PALVEX_LINK_ENGINE_BASE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "commands/commander.h"
#include "commands/parser.h"
#include "common/byte_buffer.h"
#include "palvex/palvex.h"
#include "platform/clock.h"
#include "platform/engine_lock.h"

class AnswerPace;
class IPort;

class IEngineBase {
 public:
  virtual ~IEngineBase() = default;
  virtual int32_t RegisterCallback(PalvexCallback callback, void* context) = 0;
  virtual int32_t UnregisterCallback() = 0;
};

/// The link's interface.
class IEngineComm {
 public:
  virtual ~IEngineComm() = default;
  /// Sends `bytes`.
  virtual int32_t Send(const ByteBuffer& bytes, uint32_t timeoutMs) = 0;
  /// Empties `out`, receives one answer and, on PALVEX_SUCCESS, appends it to `out`
  /// (PALVEX_ERROR_INVALID_ARGUMENT for a null `out`).
  virtual int32_t Receive(ByteBuffer* out, uint32_t timeoutMs) = 0;
  /// Sends `command` (when not null), then reads until `parser` (when not null) accepts.
  /// A failed transaction returns only when `timeoutMs` has passed since it began.
  virtual int32_t Transact(ICommander* command, IParser* parser, uint32_t timeoutMs) = 0;
  /// Sends `command` followed by a transmit-status request and reads the answers, the
  /// status parser first: PALVEX_SUCCESS only when `parser` holds data afterwards,
  /// PALVEX_ERROR_NOT_FOUND when it holds none, PALVEX_ERROR_INVALID_ARGUMENT for a null
  /// argument.
  virtual int32_t TransactWithStatus(ICommander* command, IParser* parser) = 0;
  virtual IPort* GetPort() = 0;
};

// Link constants.
constexpr uint32_t kPortCallTimeoutMs = 100;   // passed to every Read and Write
constexpr uint32_t kReadBufferSize = 65791;    // handed to each Read
constexpr uint32_t kMaxWriteCount = 0x400000;  // largest count of one Write
constexpr uint32_t kRetryPauseMs = 100;        // before another Read or Write attempt
constexpr uint32_t kSendToReadPauseMs = 50;    // between a transaction's send and read
constexpr uint8_t kAck = 0x06;                 // after each block of a longer answer
constexpr uint32_t kAckTimeoutMs = 5000;
// Receive storage kept from one transaction to the next: room for two Reads. Storage
// grown beyond it for a large answer is given back once the answer is taken, so an
// engine does not hold the largest answer it ever received until it is finalized.
constexpr size_t kKeptReceiveCapacity = 2 * size_t{kReadBufferSize};
// What is left at the port after an exchange that ended without a complete answer is
// read and dropped before the next send: at most this many Reads, for at most this long
// (a printer that keeps talking cannot hold the next exchange back for ever).
constexpr uint32_t kDiscardReadLimit = 64;
constexpr uint32_t kDiscardTimeMs = 1000;
// The last block of the last complete answer is remembered up to this size: a copy of
// it in front of the next answer's first block, which no parser takes, is dropped (a
// printer that sends each answer twice), at most kRepeatLimit times in one answer.
constexpr size_t kRememberedAnswerLimit = 64 * 1024;
constexpr uint32_t kRepeatLimit = 4;
// The answer bytes one transaction takes in, all its blocks together, unless the
// operation sets a limit of its own: far above the few bytes of an acceptance answer,
// small enough that a printer which never stops cannot exhaust the host's memory.
constexpr uint64_t kDefaultAnswerLimit = 1u << 20;

class CEngineBase : public IEngineBase, public IEngineComm {
 public:
  /// `port` is stored without a test (null: no port object); the engine never releases
  /// it. Every wait and time-out goes through `clock`.
  CEngineBase(IPort* port, std::shared_ptr<IClock> clock);
  ~CEngineBase() override;
  CEngineBase(const CEngineBase&) = delete;
  CEngineBase& operator=(const CEngineBase&) = delete;

  // IEngineBase: the callback pair is stored under the engine lock and never called.
  int32_t RegisterCallback(PalvexCallback callback, void* context) override;
  int32_t UnregisterCallback() override;

  // IEngineComm.
  int32_t Send(const ByteBuffer& bytes, uint32_t timeoutMs) override;
  int32_t Receive(ByteBuffer* out, uint32_t timeoutMs) override;
  int32_t Transact(ICommander* command, IParser* parser, uint32_t timeoutMs) override;
  int32_t TransactWithStatus(ICommander* command, IParser* parser) override;
  IPort* GetPort() override;

  /// Calls the port's EndTransfer: its status mapped, or PALVEX_ERROR_NO_ENGINE without a
  /// port.
  int32_t CloseTransfer();
  /// PrepareSend, then Writes of at most kMaxWriteCount bytes until all are taken. Busy
  /// (or PALVEX_PORT_OK with nothing taken) is retried every 100 ms until more than
  /// `timeoutMs` has passed since the send began or since the last PALVEX_PORT_OK that
  /// took bytes (PALVEX_ERROR_TIMEOUT); a busy Write that takes the last bytes ends the
  /// send with PALVEX_SUCCESS. PALVEX_PORT_ABORTED ends the send (PALVEX_ERROR_PORT_ABORTED,
  /// or PALVEX_ERROR_TIMEOUT once the time-out has passed). PALVEX_ERROR_NO_ENGINE without
  /// a port or with nothing to send. `bytes` is sent in place: it must not be the link's
  /// own receive buffer, which the send empties.
  int32_t SendBytes(const ByteBuffer& bytes, uint32_t timeoutMs);
  /// Reads into the emptied receive buffer until a Read reports PALVEX_PORT_OK, retrying
  /// every 100 ms while "nothing more yet" lasts up to `timeoutMs` (0: one Read only).
  /// PALVEX_SUCCESS when bytes came with PALVEX_PORT_OK; PALVEX_ERROR_TIMEOUT when nothing
  /// came; else the last status mapped. PALVEX_ERROR_MALFORMED once the buffer holds more
  /// than the answer limit.
  /// With `keep`, the bytes that the last receive left are kept and the new ones joined
  /// to them.
  int32_t ReceiveBytes(uint32_t timeoutMs, bool keep = false);
  /// Sends the non-null commands' bytes in one send (up to the first that has none; a
  /// single command's bytes straight from the command, without a copy), pauses
  /// 50 ms when there are parsers, then reads and offers each answer to the non-null
  /// parsers in order; a parser's kParseMoreBlocks is acknowledged with kAck and the next
  /// block read. Success returns at once; a failure only when `timeoutMs` has passed since
  /// the start (PALVEX_ERROR_NO_ENGINE at once without a port). An answer whose blocks
  /// together pass the answer limit fails with PALVEX_ERROR_MALFORMED. The answer, all its
  /// blocks together, has `timeoutMs` from the start of its receive (TransactLarge: plus
  /// kAnswerMsPerByte for each byte received, answer_pace.h): a receive that runs out of
  /// that ends as a time-out does, and a block asking for more that ends after it fails
  /// with PALVEX_ERROR_TIMEOUT (a printer that keeps an answer going). After a transaction
  /// that failed, the next one that sends first drops what the port still holds
  /// (DiscardStale), so that a late or unfinished answer is not taken for the next one's.
  /// In front of the first block, a copy of the last answer taken that no parser takes is
  /// dropped (kRepeatLimit times at most) and the receive goes on under the same pace.
  int32_t TransactAll(const std::vector<ICommander*>& commands,
                      const std::vector<IParser*>& parsers, uint32_t timeoutMs);
  /// Transact for an answer that can be large (device information, the block list, a
  /// block): besides `timeoutMs`, the answer has kAnswerMsPerByte for each byte received,
  /// so that a genuine one on the slowest line is read whole. Every other transaction
  /// keeps its plain wait however many bytes come: a printer that babbles fast without
  /// ending its few-byte answer is given up after that wait.
  int32_t TransactLarge(ICommander* command, IParser* parser, uint32_t timeoutMs);
  /// A read-only transaction for an answer polled in short waits: its first receive
  /// starts from the bytes that the last one left, so an answer that arrives across two
  /// polls is read whole. Fails as Transact does.
  int32_t ContinueAnswer(IParser* parser, uint32_t timeoutMs);

  /// Reads and drops what the port holds, until a Read brings nothing, fails, or the
  /// bounds above are reached.
  void DiscardStale();
  /// The answer limit of the transactions that follow (kDefaultAnswerLimit until set).
  void SetAnswerLimit(uint64_t bytes) { answerLimit = bytes; }
  uint64_t AnswerLimit() const { return answerLimit; }
  /// The largest block that the answers of the transactions that follow can bring, where
  /// the operation knows it (0, until set: not known). A receive that proves longer than
  /// the storage kept between exchanges then reserves its storage once for that block
  /// (never beyond the answer limit) instead of growing it Read by Read; the storage is
  /// given back after the answer as any large receive's is. A short answer reserves
  /// nothing.
  void SetExpectedBlock(uint64_t bytes) { expectedBlock = bytes; }
  uint64_t ExpectedBlock() const { return expectedBlock; }

 protected:
  // What the engine's operations use of the base besides the link: the engine lock and
  // the clock. The port is reached through GetPort.
  EngineLock& Lock() { return lock; }
  IClock& Clock() { return *clock; }

 private:
  /// ReceiveBytes, ending when `pace` runs out for `before` bytes received earlier in the
  /// answer plus those of this receive.
  int32_t ReceivePaced(AnswerPace& pace, uint64_t before, bool keep);
  /// Keeps a copy of the answer just accepted (up to kRememberedAnswerLimit).
  void RememberAnswer();
  /// Before a further Read of a long answer that would grow the receive storage past
  /// kKeptReceiveCapacity: the storage reserved for the expected block and one Read more.
  void ReserveExpected();
  int32_t RunTransaction(const std::vector<ICommander*>& commands,
                         const std::vector<IParser*>& parsers, uint32_t timeoutMs, bool keepFirst,
                         uint32_t msPerByte);

  // Tests read the stored callback pair and the last receive through this peer; no
  // operation hands them out.
  friend struct EngineBasePeer;

  ByteBuffer receiveBuffer;
  ByteBuffer lastAnswer;  // RememberAnswer
  EngineLock lock;
  IPort* port;
  PalvexCallback callback = nullptr;
  void* callbackContext = nullptr;
  std::shared_ptr<IClock> clock;
  // Set while a transaction runs and cleared when it ends with a complete answer (or a
  // finished send): still set, the next send discards what the port holds first.
  bool unsettled = false;
  uint64_t answerLimit = kDefaultAnswerLimit;
  uint64_t expectedBlock = 0;
};

/// Sets the link's answer limit (and the expected block, 0: not known) for one operation
/// and restores the earlier ones after it.
class AnswerLimitScope {
 public:
  AnswerLimitScope(CEngineBase& link, uint64_t bytes, uint64_t expectedBlock = 0)
      : link_(link), saved_(link.AnswerLimit()), savedBlock_(link.ExpectedBlock()) {
    link_.SetAnswerLimit(bytes);
    link_.SetExpectedBlock(expectedBlock);
  }
  ~AnswerLimitScope() {
    link_.SetAnswerLimit(saved_);
    link_.SetExpectedBlock(savedBlock_);
  }
  AnswerLimitScope(const AnswerLimitScope&) = delete;
  AnswerLimitScope& operator=(const AnswerLimitScope&) = delete;

 private:
  CEngineBase& link_;
  uint64_t saved_;
  uint64_t savedBlock_;
};

#endif  // PALVEX_LINK_ENGINE_BASE_H
