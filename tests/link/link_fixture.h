// Shared pieces of the link tests: a link on a virtual clock over the scripted fake port,
// and a command and a parser whose answers the test chooses.
#ifndef PALVEX_TESTS_LINK_LINK_FIXTURE_H
#define PALVEX_TESTS_LINK_LINK_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "commands/commander.h"
#include "commands/parser.h"
#include "link/engine_base.h"
#include "support/fake_port.h"
#include "support/virtual_clock.h"

/// A command whose bytes the test gives; with none it answers GetBytes as an unbuilt one.
class StubCommand final : public ICommander {
 public:
  explicit StubCommand(ByteBuffer command = {}) : bytes(std::move(command)) {}
  int32_t Build(uint8_t, uint8_t, const ByteBuffer*) override { return PALVEX_ERROR_UNSUPPORTED; }
  int32_t GetBytes(ByteBuffer* out) override {
    out->Clear();
    if (bytes.Empty()) return PALVEX_ERROR_NO_DATA;
    out->Append(bytes);
    return PALVEX_SUCCESS;
  }

 private:
  ByteBuffer bytes;
};

/// A parser that answers each Parse with the next scripted result (the last one again when
/// the script runs out), keeps every reply it was shown, and on 1 or 2 adds the reply to
/// its data.
class ScriptedParser final : public IParser {
 public:
  explicit ScriptedParser(std::vector<int32_t> script) : results(script.begin(), script.end()) {}
  uint8_t GetFunction() override { return functionCode; }
  void SetFunction(uint8_t function) override { functionCode = function; }
  int32_t Parse(const ByteBuffer& reply) override {
    seen.push_back(reply);
    capacities.push_back(reply.Capacity());
    const int32_t result = results.empty() ? PALVEX_ERROR_MALFORMED : results.front();
    if (results.size() > 1) results.pop_front();
    if (result == kParseComplete || result == kParseMoreBlocks) data.Append(reply);
    return result;
  }
  int32_t GetData(ByteBuffer* out) override {
    out->Clear();
    if (data.Empty()) return PALVEX_ERROR_NO_DATA;
    out->Append(data);
    return PALVEX_SUCCESS;
  }

  std::vector<ByteBuffer> seen;
  std::vector<size_t> capacities;  // the receive storage behind each reply
  ByteBuffer data;

 private:
  std::deque<int32_t> results;
  uint8_t functionCode = 0;
};

/// A link over a fake port, both on one virtual clock: one per test, or one per row of a
/// table (`LinkRig rig; rig.port.QueueRead(...); rig.link.Transact(...)`).
struct LinkRig {
  explicit LinkRig(uint32_t clockStart = VirtualClock::kDefaultStart)
      : clock(MakeVirtualClock(clockStart)), port(clock), link(&port, clock) {}
  LinkRig(const LinkRig&) = delete;
  LinkRig& operator=(const LinkRig&) = delete;

  /// Virtual milliseconds since the rig was made.
  uint32_t Now() const { return clock->Elapsed(); }

  std::shared_ptr<VirtualClock> clock;
  FakePort port;
  CEngineBase link;
};

/// A test fixture holding one rig.
class LinkTest : public ::testing::Test, public LinkRig {};

#endif  // PALVEX_TESTS_LINK_LINK_FIXTURE_H
