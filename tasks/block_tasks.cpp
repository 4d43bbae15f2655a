/*
 * Carries out the operations on a printer's named blocks. Each runs its engine call through
 * session.Call inside RunTask and InSettingMode, and turns the result code into an Outcome that
 * says in words what was being done. Operations on a single block go through OnBlock, which checks
 * the name lengths first; the bodies rely on that when they narrow lengths to 32 bits. StoreBlock
 * also checks the data's size before it gets that far.
 */
#include "tasks/block_tasks.h"

#include <limits>
#include <utility>

#include "palvex/json_parser.h"
#include "tasks/json_text.h"
#include "tasks/length.h"
#include "tasks/setting_mode.h"

namespace palvex::tasks {
namespace {

// Runs `body` in the setting mode once both names fit the library's length arguments.
Outcome OnBlock(Session& session, const BlockName& name, const char* call, const std::string& doing,
                const std::function<Outcome()>& body) {
  // Checked before RunTask, so a name that is too long fails without entering the setting mode.
  if (!FitsLength(name.name1.size()) || !FitsLength(name.name2.size())) {
    return TooLong(call, doing, "a block name");
  }
  return RunTask(session, [&] { return InSettingMode(session, body); });
}

// A block name's length, inside an OnBlock body only: OnBlock has checked that it fits.
uint32_t Length(const std::string& text) { return static_cast<uint32_t>(text.size()); }

}  // namespace

uint64_t LargestBlock(const BlockName& name) {
  // Widened to 64 bits before adding, so the sum cannot wrap where size_t has 32 bits.
  const uint64_t names = uint64_t{name.name1.size()} + name.name2.size();
  const uint64_t most = std::numeric_limits<uint32_t>::max() - uint64_t{PALVEX_BLOCK_COMMAND_BYTES};
  // Names that use up the length field give 0 instead of a wrapped, huge limit. For the names "AB"
  // and "CDE" the result is 4294967295 - PALVEX_BLOCK_COMMAND_BYTES - 5.
  return names >= most ? 0 : most - names;
}

Outcome CheckBlockSize(const BlockName& name, uint64_t size) {
  const uint64_t largest = LargestBlock(name);
  // The limit itself still fits; one byte more is refused.
  if (size <= largest) return {};
  return Outcome::Failed(PALVEX_ERROR_INVALID_ARGUMENT, FailedAt::Library, "SetBlockData",
                         "storing " + std::to_string(size) + " bytes as block " + name.Text(),
                         "a block under these names holds at most " + std::to_string(largest) +
                             " bytes");
}

Outcome ListBlocks(Session& session, std::string* json) {
  return RunTask(session, [&] {
    return InSettingMode(session, [&] {
      const std::string doing = "reading the list of blocks";
      IJSONParser* info = nullptr;
      Outcome read = Outcome::OfCall(session.Call("GetBlockDataInfo",
                                                  [&info](IPalvex* engine) {
                                                    return GetBlockDataInfo(engine, &info);
                                                  }),
                                     "GetBlockDataInfo", doing);
      // A failed call returns here, so DocumentText sees `info` only after GetBlockDataInfo has
      // succeeded.
      if (!read.Ok()) return read;
      return DocumentText(info, doing, json);
    });
  });
}

Outcome ReadBlock(Session& session, const BlockName& name, Bytes* bytes, const BlockRead& how) {
  const std::string doing = "reading block " + name.Text();
  return OnBlock(session, name, "GetBlockData", doing, [&] {
    // A requested size of 0 becomes 1, so the engine is given a real buffer address.
    Bytes buffer(how.firstBuffer == 0 ? 1 : how.firstBuffer);
    uint32_t length = 0;
    // Captures by reference, so the second call below picks up the enlarged buffer and its new
    // size.
    auto read = [&](IPalvex* engine) {
      return GetBlockData(engine, name.name1.data(), Length(name.name1), name.name2.data(),
                          Length(name.name2), buffer.data(), static_cast<uint32_t>(buffer.size()),
                          &length, how.raw ? 1 : 0);
    };
    int32_t result = session.Call("GetBlockData", read);
    // Retries only when the engine reports a length beyond the buffer; without one there is no
    // size to grow to, and the failure stands. A block of 3000000 bytes fails against the default
    // 1048576, then is read into exactly 3000000. Should the block have grown in between, the
    // second failure is returned.
    if (result == PALVEX_ERROR_BUFFER_TOO_SMALL && length > buffer.size()) {
      buffer.assign(length, 0);  // once, to the size the engine reported
      result = session.Call("GetBlockData", read);
    }
    Outcome outcome = Outcome::OfCall(result, "GetBlockData", doing, name.Text());
    if (!outcome.Ok()) return outcome;
    // Cuts the buffer to the bytes received: a 200-byte block read into 1 MiB leaves 200. `*bytes`
    // is assigned only on this path, so a failed read leaves it as it was.
    buffer.resize(length);
    *bytes = std::move(buffer);
    return outcome;
  });
}

Outcome StoreBlock(Session& session, const BlockName& name, const Bytes& data, uint32_t timeoutMs) {
  const std::string doing =
      "storing " + std::to_string(data.size()) + " bytes as block " + name.Text();
  // Must come before the body, whose cast of data.size() to 32 bits would drop the high part of a
  // larger size. It also refuses such data before the setting mode is entered.
  Outcome fits = CheckBlockSize(name, data.size());
  if (!fits.Ok()) return fits;
  return OnBlock(session, name, "SetBlockData", doing, [&] {
    return Outcome::OfCall(session.Call("SetBlockData",
                                        [&](IPalvex* engine) {
                                          return SetBlockData(engine, name.name1.data(),
                                                              Length(name.name1), name.name2.data(),
                                                              Length(name.name2), data.data(),
                                                              static_cast<uint32_t>(data.size()),
                                                              timeoutMs);
                                        }),
                           "SetBlockData", doing, name.Text());
  });
}

Outcome DeleteBlock(Session& session, const BlockName& name) {
  const std::string doing = "deleting block " + name.Text();
  // The body's Length calls depend on the check in OnBlock, so do not move this engine call out of
  // it.
  return OnBlock(session, name, "DeleteBlockData", doing, [&] {
    return Outcome::OfCall(session.Call("DeleteBlockData",
                                        [&](IPalvex* engine) {
                                          return DeleteBlockData(engine, name.name1.data(),
                                                                 Length(name.name1),
                                                                 name.name2.data(),
                                                                 Length(name.name2));
                                        }),
                           "DeleteBlockData", doing, name.Text());
  });
}

}  // namespace palvex::tasks
