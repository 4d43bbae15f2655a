#include "sim/sim_printer.h"

#include <chrono>
#include <deque>
#include <iterator>
#include <utility>

#include "sim/answer_queue.h"
#include "sim/command_decoder.h"
#include "sim/fault_plan.h"
#include "sim/printer_model.h"
#include "sim/reply_frames.h"

namespace palvex::sim {
namespace {

uint32_t MachineNowMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A "more blocks follow" block of the form of `first` (first byte, identifier): `n` data
// bytes "0", valid as hexadecimal text and as part of a JSON text.
Bytes EndlessBlock(const Bytes& first, size_t n) {
  const Bytes data(2 * n, 0x30);
  if (first.size() < 2) return {};
  if (first[0] == 0x53) return PrefixedBlocks(first[0], first[1], data, n).front();
  return TerminatedBlocks(first[0], first[1], data, n).front();
}

}  // namespace

struct SimPrinter::State {
  explicit State(std::function<uint32_t()> clock)
      : now(clock ? std::move(clock) : std::function<uint32_t()>(MachineNowMs)) {}

  void OnCommand(DecodedCommand command);
  /// The tag of the answer queued, or 0 when none was.
  uint64_t QueueFirstBlock(std::vector<Bytes> blocks, const std::optional<Fault>& fault,
                           uint32_t arrivedMs);
  void ReleaseNextBlock(const std::optional<Fault>& fault, uint32_t arrivedMs);
  /// Queues the next block waiting for its ACK (an empty block when none waits) under
  /// `tag`, as the exchange's fault shapes it; false when the fault withholds it.
  bool QueueNextBlock(const std::optional<Fault>& fault, uint32_t arrivedMs, uint64_t tag);
  uint32_t Record(PortCall call, uint32_t status, uint32_t given, uint32_t reported,
                  uint32_t atMs) {
    portCalls.push_back({call, atMs, status, given, reported});
    return status;
  }
  uint32_t StatusCall(PortCall call);

  std::function<uint32_t()> now;
  PrinterModel model;
  CommandDecoder decoder;
  AnswerQueue output;
  FaultPlan plan;
  uint32_t responseDelayMs = 0;

  // Blocks of a multi-block answer still waiting for their ACK, and how the answer's
  // fault (if any) cuts them.
  std::deque<Bytes> awaitingAck;
  size_t pieceSize = 0;
  uint32_t pieceGapMs = 0;
  uint64_t answerTag = 0;  // tag of the latest answer queued

  // An answer that never ends (Fault::Endless): the block sent again after each ACK.
  Bytes endlessBlock;
  uint32_t endlessEveryMs = 0;

  // The latest read request and the tag of its answer: an exact repeat arriving before
  // any of that answer was read replaces it rather than queuing it twice.
  Bytes lastRequest;
  uint64_t lastRequestTag = 0;

  // Paper changes still to come: the count of commands at which each applies.
  struct PaperChange {
    uint64_t atCommand;
    Paper paper;
  };
  std::vector<PaperChange> paperChanges;
  uint64_t countedCommands = 0;  // commands but ACKs and unknown bytes

  std::vector<ReceivedCommand> commands;
  std::vector<PortCallRecord> portCalls;
  Bytes received;
};

bool SimPrinter::State::QueueNextBlock(const std::optional<Fault>& fault, uint32_t arrivedMs,
                                       uint64_t tag) {
  Bytes block;
  if (!awaitingAck.empty()) {
    block = std::move(awaitingAck.front());
    awaitingAck.pop_front();
  }
  uint32_t dueMs = arrivedMs + responseDelayMs;
  if (fault) {
    switch (fault->kind) {
      case Fault::Kind::Silent:
        awaitingAck.clear();  // the printer stops in the middle of its answer
        return false;
      case Fault::Kind::Late: dueMs = arrivedMs + fault->delayMs; break;
      case Fault::Kind::Pieces:
        pieceSize = fault->pieceSize;
        pieceGapMs = fault->pieceGapMs;
        break;
      case Fault::Kind::Garbage:
        block = fault->garbage;
        awaitingAck.clear();
        if (fault->pieceGapMs != 0) {  // Babble
          pieceSize = fault->pieceSize;
          pieceGapMs = fault->pieceGapMs;
        }
        break;
      case Fault::Kind::Refuse: break;   // already part of the answer
      case Fault::Kind::Endless: break;  // its blocks are queued by QueueEndless
      case Fault::Kind::Twice: output.PushBlock(block, dueMs, pieceSize, pieceGapMs, tag); break;
    }
  }
  output.PushBlock(block, dueMs, pieceSize, pieceGapMs, tag);
  return true;
}

uint64_t SimPrinter::State::QueueFirstBlock(std::vector<Bytes> blocks,
                                            const std::optional<Fault>& fault, uint32_t arrivedMs) {
  pieceSize = 0;
  pieceGapMs = 0;
  endlessBlock.clear();
  if (fault && fault->kind == Fault::Kind::Endless && !blocks.empty()) {
    endlessBlock = EndlessBlock(blocks.front(), fault->pieceSize);
    endlessEveryMs = fault->delayMs;
    output.PushBlock(endlessBlock, arrivedMs + endlessEveryMs, 0, 0, answerTag + 1);
    return ++answerTag;
  }
  awaitingAck.assign(std::make_move_iterator(blocks.begin()),
                     std::make_move_iterator(blocks.end()));
  // Garbage is sent even where the command has no answer.
  const bool garbage = fault && fault->kind == Fault::Kind::Garbage;
  if (awaitingAck.empty() && !garbage) return 0;
  if (!QueueNextBlock(fault, arrivedMs, answerTag + 1)) return 0;
  return ++answerTag;
}

void SimPrinter::State::ReleaseNextBlock(const std::optional<Fault>& fault, uint32_t arrivedMs) {
  if (!endlessBlock.empty()) {
    // Silent on an ACK ends even an endless answer there (a test's bound on its length).
    if (fault && fault->kind == Fault::Kind::Silent) {
      endlessBlock.clear();
      return;
    }
    output.PushBlock(endlessBlock, arrivedMs + endlessEveryMs, 0, 0, answerTag);
    return;
  }
  if (awaitingAck.empty()) return;
  QueueNextBlock(fault, arrivedMs, answerTag);
}

void SimPrinter::State::OnCommand(DecodedCommand command) {
  const uint32_t arrivedMs = now();
  commands.push_back({command.kind, command.bytes, arrivedMs});
  const std::optional<Fault> fault = plan.OnCommand(command.kind);
  if (command.kind == CommandKind::Ack) {
    ReleaseNextBlock(fault, arrivedMs);
    return;
  }
  // Any other command ends an answer that still waited for its ACKs.
  awaitingAck.clear();
  endlessBlock.clear();
  const bool readRequest = command.kind == CommandKind::DeviceInfoRequest ||
                           command.kind == CommandKind::BlockGet ||
                           command.kind == CommandKind::BlockInfo;
  // The engine sends some block reads twice before it reads: the printer answers once.
  const bool repeat = readRequest && commands.size() >= 2 &&
                      commands[commands.size() - 2].bytes == command.bytes &&
                      command.bytes == lastRequest;
  if (repeat) output.RemoveUnread(lastRequestTag);
  const bool refuse = fault && fault->kind == Fault::Kind::Refuse;
  std::vector<Bytes> blocks = model.Answer(command, refuse);
  const uint64_t tag = QueueFirstBlock(std::move(blocks), fault, arrivedMs);
  if (readRequest) {
    lastRequest = command.bytes;
    lastRequestTag = tag;
  } else {
    lastRequest.clear();
  }
  if (command.kind == CommandKind::Unknown) return;
  ++countedCommands;
  for (auto change = paperChanges.begin(); change != paperChanges.end();) {
    if (change->atCommand != countedCommands) {
      ++change;
      continue;
    }
    model.settings.paper = change->paper;
    change = paperChanges.erase(change);
  }
}

uint32_t SimPrinter::State::StatusCall(PortCall call) {
  const uint32_t atMs = now();
  auto forced = plan.OnPortCall(call);
  return Record(call, forced ? forced->status : PALVEX_PORT_OK, 0, 0, atMs);
}

SimPrinter::SimPrinter(std::function<uint32_t()> now)
    : state(std::make_unique<State>(std::move(now))) {}

SimPrinter::~SimPrinter() = default;

std::string SimPrinter::DefaultDocument() { return DeviceDocument::Default(); }

bool SimPrinter::SetDeviceDocument(const std::string& json) {
  return state->model.document.Set(json);
}
std::string SimPrinter::DeviceDocument() const { return state->model.document.Text(); }
void SimPrinter::SetBlockSize(size_t bytes) { state->model.settings.blockSize = bytes; }
size_t SimPrinter::BlockSize() const { return state->model.settings.blockSize; }
void SimPrinter::SetRefuseWrites(bool refuse) { state->model.settings.refuseWrites = refuse; }
void SimPrinter::SetPlainFormOnly(bool plainOnly) {
  state->model.settings.plainFormOnly = plainOnly;
}
void SimPrinter::SetResponseDelayMs(uint32_t ms) { state->responseDelayMs = ms; }
void SimPrinter::SetTransmitStatus(uint8_t status, std::string text) {
  state->model.settings.transmitStatus = status;
  state->model.settings.transmitStatusText = std::move(text);
}
void SimPrinter::SetPaper(Paper paper) { state->model.settings.paper = paper; }
Paper SimPrinter::PaperState() const { return state->model.settings.paper; }
void SimPrinter::AddPaperChange(uint32_t afterCommands, Paper paper) {
  if (afterCommands == 0) {
    SetPaper(paper);
    return;
  }
  state->paperChanges.push_back({state->countedCommands + afterCommands, paper});
}

void SimPrinter::SetBlock(const Bytes& name1, const Bytes& name2, const Bytes& data) {
  state->model.blocks.Set(name1, name2, data);
}
std::optional<Bytes> SimPrinter::Block(const Bytes& name1, const Bytes& name2) const {
  return state->model.blocks.Get(name1, name2);
}
size_t SimPrinter::BlockCount() const { return state->model.blocks.Count(); }
std::string SimPrinter::BlockListDocument() const { return state->model.blocks.ListDocument(); }

void SimPrinter::AddFault(const ExchangeSelector& at, const Fault& fault) {
  state->plan.Add(at, fault);
}
void SimPrinter::AddPortStatus(const PortStatusFault& fault) { state->plan.AddPortStatus(fault); }
void SimPrinter::ClearFaults() { state->plan.Clear(); }

bool SimPrinter::InSettingMode() const { return state->model.settingMode; }
const std::vector<ReceivedCommand>& SimPrinter::Commands() const { return state->commands; }
std::vector<ReceivedCommand> SimPrinter::CommandsOf(CommandKind kind) const {
  std::vector<ReceivedCommand> selected;
  for (const ReceivedCommand& command : state->commands) {
    if (command.kind == kind) selected.push_back(command);
  }
  return selected;
}
const std::vector<PortCallRecord>& SimPrinter::PortCalls() const { return state->portCalls; }
std::vector<PortCallRecord> SimPrinter::PortCallsOf(PortCall call) const {
  std::vector<PortCallRecord> selected;
  for (const PortCallRecord& record : state->portCalls) {
    if (record.call == call) selected.push_back(record);
  }
  return selected;
}
const Bytes& SimPrinter::Received() const { return state->received; }
size_t SimPrinter::PendingAnswerBytes() const { return state->output.PendingBytes(); }
void SimPrinter::ClearRecord() {
  state->commands.clear();
  state->portCalls.clear();
  state->received.clear();
}

void SimPrinter::DropLine() {
  state->decoder = CommandDecoder();
  state->output = AnswerQueue();
  state->awaitingAck.clear();
  state->endlessBlock.clear();
  state->lastRequest.clear();
  state->lastRequestTag = 0;
}

void* SimPrinter::DeletingDestructor(uint32_t) { return nullptr; }

uint32_t SimPrinter::Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t) {
  State& s = *state;
  const uint32_t atMs = s.now();
  if (count == nullptr || (buffer == nullptr && size != 0)) {
    return s.Record(PortCall::Read, PALVEX_PORT_INVALID_ARGUMENT, size, 0, atMs);
  }
  *count = 0;
  if (auto forced = s.plan.OnPortCall(PortCall::Read)) {
    return s.Record(PortCall::Read, forced->status, size, 0, atMs);
  }
  const uint32_t status = s.output.Read(atMs, buffer, size, count);
  return s.Record(PortCall::Read, status, size, *count, atMs);
}

uint32_t SimPrinter::Write(const uint8_t* bytes, uint32_t count, uint32_t* written, uint32_t) {
  State& s = *state;
  const uint32_t atMs = s.now();
  if (written == nullptr || (bytes == nullptr && count != 0)) {
    return s.Record(PortCall::Write, PALVEX_PORT_INVALID_ARGUMENT, count, 0, atMs);
  }
  uint32_t status = PALVEX_PORT_OK;
  uint32_t taken = count;
  if (auto forced = s.plan.OnPortCall(PortCall::Write)) {
    status = forced->status;
    taken = forced->taken < count ? forced->taken : count;
  }
  *written = taken;
  s.Record(PortCall::Write, status, count, taken, atMs);
  s.received.insert(s.received.end(), bytes, bytes + taken);
  s.decoder.Feed(bytes, taken);
  while (auto command = s.decoder.Next()) s.OnCommand(std::move(*command));
  return status;
}

uint32_t SimPrinter::PrepareSend() { return state->StatusCall(PortCall::PrepareSend); }
uint32_t SimPrinter::BeginTransfer() { return state->StatusCall(PortCall::BeginTransfer); }
uint32_t SimPrinter::EndTransfer() { return state->StatusCall(PortCall::EndTransfer); }

}  // namespace palvex::sim
