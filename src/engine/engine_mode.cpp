// ModeIn and ModeOut: switch the printer into and out of its setting mode with a
// real-time function 6 command and check its answer.
#include <algorithm>

#include "commands/reply_check.h"
#include "commands/setting_mode.h"
#include "engine/palvex_engine.h"

namespace {

constexpr uint32_t kModeInAttemptMs = 5000;
constexpr uint32_t kModeInTotalMs = 15000;
constexpr uint32_t kModeOutTimeoutMs = 15000;

}  // namespace

// Both take the (re-entrant) engine lock: Load calls them under its own lock, and a host
// that calls them directly must not share the link's receive buffer with another call.

int32_t CPalvex::ModeIn() {
  EngineLockGuard guard(Lock());
  CRealTimeCommand command;
  CRealTimeParser parser;
  BuildSettingModeRequest(SettingMode::kEnter, command, parser);

  IClock& clock = Clock();
  const uint32_t start = clock.NowMs();
  for (;;) {
    const uint32_t attemptStart = clock.NowMs();
    // Only a transaction that did not complete is tried again; its code is not passed on.
    if (Transact(&command, &parser, kModeInAttemptMs) == PALVEX_SUCCESS) {
      return CheckAcceptance(parser, PALVEX_ERROR_MODE_REFUSED);
    }
    const uint32_t elapsed = ElapsedMs(start, clock.NowMs());
    if (elapsed >= kModeInTotalMs) return PALVEX_ERROR_TIMEOUT;
    // A failed attempt normally lasts its whole 5000 ms. One that fails at once (no port
    // object) would make this loop spin for 15000 ms: wait out the rest of the attempt
    // instead, never past the end of the 15000 ms, so the result and its time stay.
    const uint32_t attemptElapsed = ElapsedMs(attemptStart, clock.NowMs());
    if (attemptElapsed < kModeInAttemptMs) {
      clock.SleepMs(std::min(kModeInAttemptMs - attemptElapsed, kModeInTotalMs - elapsed));
    }
  }
}

int32_t CPalvex::ModeOut() {
  EngineLockGuard guard(Lock());
  CRealTimeCommand command;
  CRealTimeParser parser;
  BuildSettingModeRequest(SettingMode::kLeave, command, parser);

  const int32_t result = Transact(&command, &parser, kModeOutTimeoutMs);
  if (result != PALVEX_SUCCESS) return result;
  return CheckAcceptance(parser, PALVEX_ERROR_MODE_REFUSED);
}
