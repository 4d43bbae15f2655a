/*
 * Asks the printer for one status byte through the session's port and turns its two sensor pairs
 * into a readiness, with texts for display. ReadStatus resets the caller's status first, and only
 * an answer that passed the parser fills it, with the byte and ReadinessOf's verdict on it. Each
 * earlier exit returns a failed Outcome and leaves the status as the reset made it.
 */
#include "tasks/status_tasks.h"

#include <string>
#include <vector>

#include "commands/transmit_status_command.h"
#include "commands/transmit_status_parser.h"

namespace palvex::tasks {
namespace {

constexpr uint8_t kNearEndPair = 0x03;  // bits 0-1: the roll's near-end sensor
constexpr uint8_t kEndPair = 0x0C;      // bits 2-3: its end sensor
constexpr const char* kCall = "GS r 1";
constexpr const char* kDoing = "reading the printer's status";

}  // namespace

const char* ReadinessName(Readiness readiness) {
  switch (readiness) {
    case Readiness::Ready: return "ready";
    case Readiness::PaperNearEnd: return "paper-near-end";
    case Readiness::PaperOut: return "paper-out";
    // Unknown leaves the switch for the final return, which also answers a value outside the
    // enumeration.
    case Readiness::Unknown: break;
  }
  return "unknown";
}

const char* ReadinessWords(Readiness readiness) {
  switch (readiness) {
    case Readiness::Ready: return "ready";
    case Readiness::PaperNearEnd: return "paper near end";
    case Readiness::PaperOut: return "paper out";
    case Readiness::Unknown: break;
  }
  return "unknown (no status answer in time, or not a status answer)";
}

Readiness ReadinessOf(uint8_t statusByte) {
  // The end pair is tested first because it outranks the other: 0x0F has both pairs set and gives
  // PaperOut, while 0x03 gives PaperNearEnd. One bit of a pair is not enough, so 0x01 is Ready.
  if ((statusByte & kEndPair) == kEndPair) return Readiness::PaperOut;
  if ((statusByte & kNearEndPair) == kNearEndPair) return Readiness::PaperNearEnd;
  return Readiness::Ready;
}

Outcome ReadStatus(Session& session, const StatusOptions& options, PrinterStatus* status) {
  *status = PrinterStatus{};
  return Timed([&]() -> Outcome {
    // Checked before the request is built, so a stop seen here sends nothing to the printer.
    if (session.StopRequested()) {
      return Outcome::Failed(PALVEX_ERROR_PORT_ABORTED, FailedAt::Interrupted, kCall, kDoing,
                             std::string("stopped before ") + kCall + " started");
    }
    CTransmitStatusCommand command;
    command.Build(kFunctionStatusByte, 0, nullptr);
    ByteBuffer built;
    command.GetBytes(&built);
    const std::vector<uint8_t> request = built.Bytes();
    std::vector<uint8_t> answer;
    const int32_t result =
        ExchangeOnPort(*session.PortObject(), request, options.timeoutMs, options.clock, &answer);
    if (result != PALVEX_SUCCESS) {
      Outcome failed = Outcome::OfCall(result, kCall, kDoing);
      // A time-out can leave part of an answer behind, and the detail tells silence from an answer
      // that broke off.
      if (result == PALVEX_ERROR_TIMEOUT) {
        failed.detail =
            answer.empty()
                ? "no answer within " + std::to_string(options.timeoutMs) + " ms"
                : "no complete answer within " + std::to_string(options.timeoutMs) + " ms";
      }
      return failed;
    }
    CTransmitStatusParser parser;
    parser.SetFunction(kFunctionStatusByte);
    const int32_t checked = parser.Parse(ByteBuffer(answer.data(), answer.size()));
    // Whichever code the parser gives, the caller gets PALVEX_ERROR_MALFORMED.
    if (checked != PALVEX_SUCCESS) {
      Outcome failed = Outcome::OfCall(PALVEX_ERROR_MALFORMED, kCall, kDoing);
      failed.detail = "the answer (" + std::to_string(answer.size()) +
                      " bytes) is not a status byte: something other than a printer may be "
                      "listening";
      return failed;
    }
    status->statusByte = parser.Data()[0];
    status->readiness = ReadinessOf(parser.Data()[0]);
    return {};
  });
}

}  // namespace palvex::tasks
