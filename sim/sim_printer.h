// SimPrinter: a model receipt printer behind the IPort contract, for the tests, the demo and
// the port address "sim" (the palvex tool's default printer).
//
// It decodes what the engine writes as a printer would and queues its answers in the
// forms the reply parsers expect:
//   ESC @                      reset: no answer; ends the setting mode and pending blocks
//   DLE DC4 6 01 03 / 01 01    setting mode in / out: "7\" "0" NUL
//   GS ( I fn 49, m            device information: "7~" status JSON NUL (m 0x01: "S$"
//                              status, 2-byte length, JSON), in blocks of BlockSize()
//   GS 8 I fn 50, m, JSON      merged into the device document: "? " "0" NUL ("1" refused)
//   GS 8 I fn 51, m, 0, name1 0 name2 0 len4 data     store a block: "? " "0"/"1" NUL
//   GS ( I fn 52, m, form 0, name1 0 name2 0          read a block: form 1 "?p" status hex
//                              NUL; form 0 "S#" status len2 bytes; unknown block "?p@" NUL
//   GS ( I fn 53, m, name1 0 name2 0                  delete: "? " "0" NUL, "1" if absent
//   GS ( I fn 54, m, 0         block list: "?q" status JSON NUL
//   GS r 1 / GS r 81           transmit status: one status byte (with the paper sensor
//                              bits, sim/paper.h) / "7B" text NUL
// Status 0x41 marks a block after which more follow; each next block is queued only when
// the ACK byte 0x06 arrives; any other command abandons the blocks not yet sent.
// Length-prefixed frames never carry more than 65535 bytes. A read request (fn 49, 52,
// 54) repeated byte for byte right after itself, before any of its answer was read, is
// answered once: the engine sends some block reads twice and then reads one answer.
//
// Read returns only what is due at the current time of the injected clock and never
// blocks: nothing due gives PALVEX_PORT_TIMEOUT with count 0; the last bytes of an answer
// block give status 0, earlier pieces PALVEX_PORT_TIMEOUT with their count. Each Read
// delivers bytes of one block at most. Write takes every byte with status 0.
//
// Usage in a test:
//   auto clock = MakeVirtualClock();
//   palvex::sim::SimPrinter printer([clock] { return clock->NowMs(); });
//   printer.SetBlockSize(16);                           // multi-block answers
//   printer.AddFault(ExchangeSelector::Of(CommandKind::ModeIn), Fault::Late(6000));
//   printer.AddPortStatus({PortCall::BeginTransfer, 1, PALVEX_PORT_STATE});
//   ... Initialize(&printer) or an engine on &printer ...
//   printer.CommandsOf(CommandKind::Ack).size();
//
// Not thread-safe: one engine, one thread, as the port contract says.
#ifndef PALVEX_SIM_SIM_PRINTER_H
#define PALVEX_SIM_SIM_PRINTER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "palvex/port.h"
#include "sim/sim_types.h"

namespace palvex::sim {

class SimPrinter final : public IPort {
 public:
  /// `now` is the time source in milliseconds (wrapping 32-bit); tests pass the virtual
  /// clock's NowMs. Empty: a monotonic clock of the machine.
  explicit SimPrinter(std::function<uint32_t()> now = {});
  ~SimPrinter();
  SimPrinter(const SimPrinter&) = delete;
  SimPrinter& operator=(const SimPrinter&) = delete;

  /// The default device document: a small printer with "FormatName", "Rev" and a few
  /// nested settings, every value a string.
  static std::string DefaultDocument();

  // Configuration.
  /// Replaces the device document; false (document unchanged) unless `json` is a JSON
  /// object.
  bool SetDeviceDocument(const std::string& json);
  /// The device document as compact JSON text.
  std::string DeviceDocument() const;
  /// Largest number of data bytes per answer block (device information, hex block text,
  /// block list, raw block bytes); 0: every answer in one block (raw frames still split
  /// at 65535 bytes).
  void SetBlockSize(size_t bytes);
  size_t BlockSize() const;
  /// Refuses every device-information write, block store and delete with "1".
  void SetRefuseWrites(bool refuse);
  /// Answers the length-prefixed requests (device information m 1, raw block reads) in
  /// the plain form, as a printer without that form would.
  void SetPlainFormOnly(bool plainOnly);
  /// Time from a command's arrival to its answer when no fault says otherwise.
  void SetResponseDelayMs(uint32_t ms);
  /// The byte answered to GS r 1 (default 0x00) and the text answered to GS r 81
  /// (default "0").
  void SetTransmitStatus(uint8_t status, std::string text = "0");
  /// The paper state, whose sensor bits GS r 1's byte carries besides the byte set above
  /// (default Paper::Ok).
  void SetPaper(Paper paper);
  Paper PaperState() const;
  /// The paper becomes `paper` once `afterCommands` more commands (ACKs and unknown bytes
  /// not counted) have been answered: the first `afterCommands` still see the state before.
  /// Several changes apply in turn, each counted from when it is added.
  void AddPaperChange(uint32_t afterCommands, Paper paper);

  // Blocks.
  void SetBlock(const Bytes& name1, const Bytes& name2, const Bytes& data);
  std::optional<Bytes> Block(const Bytes& name1, const Bytes& name2) const;
  size_t BlockCount() const;
  /// The block list as the printer sends it: {"Blocks":[{"Name1":..,"Name2":..,"Size":n}]}.
  std::string BlockListDocument() const;

  // Faults.
  void AddFault(const ExchangeSelector& at, const Fault& fault);
  void AddPortStatus(const PortStatusFault& fault);
  void ClearFaults();

  // State and record.
  bool InSettingMode() const;
  /// Every command decoded so far, in order of arrival.
  const std::vector<ReceivedCommand>& Commands() const;
  std::vector<ReceivedCommand> CommandsOf(CommandKind kind) const;
  /// Every IPort call, in order.
  const std::vector<PortCallRecord>& PortCalls() const;
  std::vector<PortCallRecord> PortCallsOf(PortCall call) const;
  /// Every byte that Write took, in order.
  const Bytes& Received() const;
  /// Answer bytes queued and not yet read.
  size_t PendingAnswerBytes() const;
  void ClearRecord();
  /// The line was dropped (a network client left): forgets a command half received, the
  /// answers not yet read and the blocks waiting for their ACK, so that the next client
  /// starts clean. Keeps the documents, blocks, settings, faults and the record.
  void DropLine();

  // IPort.
  void* DeletingDestructor(uint32_t flags) override;
  uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) override;
  uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                 uint32_t timeoutMs) override;
  uint32_t PrepareSend() override;
  uint32_t BeginTransfer() override;
  uint32_t EndTransfer() override;

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace palvex::sim

#endif  // PALVEX_SIM_SIM_PRINTER_H
