/*
 * Asks the library for command bytes through a short-lived engine that has no port. The two public
 * functions check that lengths fit and prepare the payload, then Build queries the size and
 * fetches the bytes. The output is written only after both steps have passed, so a failure leaves
 * the caller's buffer as it was.
 */
#include "tasks/command_bytes.h"

#include <string>

#include "tasks/length.h"

namespace palvex::tasks {
namespace {

// An engine without a port, ended when it goes out of scope.
class PortlessEngine {
 public:
  PortlessEngine() : engine(Initialize(nullptr)) {}
  // Finalize must run once for each engine, which is why copying is disabled below.
  ~PortlessEngine() { Finalize(&engine); }
  PortlessEngine(const PortlessEngine&) = delete;
  PortlessEngine& operator=(const PortlessEngine&) = delete;
  IPalvex* Get() const { return engine; }

 private:
  IPalvex* engine;
};

Outcome Build(uint8_t kind, const void* data, uint32_t dataLength, const std::string& doing,
              Bytes* command) {
  PortlessEngine engine;
  uint32_t size = 0;
  // With a null buffer the call is expected to answer PALVEX_ERROR_BUFFER_TOO_SMALL and put the
  // needed length in `size`.
  int32_t result = GetCommand(engine.Get(), kind, 0, data, dataLength, nullptr, &size);
  if (result != PALVEX_ERROR_BUFFER_TOO_SMALL) {
    // Other failures end here; a plain success goes on to the second call.
    Outcome failed = Outcome::OfCall(result, "GetCommand", doing);
    if (!failed.Ok()) return failed;
  }
  Bytes bytes(size);
  result = GetCommand(engine.Get(), kind, 0, data, dataLength, bytes.data(), &size);
  if (result != PALVEX_SUCCESS) return Outcome::OfCall(result, "GetCommand", doing);
  // Cut to the length that `size` holds after the second call.
  bytes.resize(size);
  *command = std::move(bytes);
  return {};
}

}  // namespace

Outcome BuildCommand(uint8_t kind, const Bytes& data, Bytes* command) {
  const std::string doing = "building the command";
  // Has to come before the cast to 32 bits below, which would otherwise drop the high part of the
  // length.
  if (!FitsLength(data.size())) return TooLong("GetCommand", doing, "the data");
  return Build(kind, data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()),
               doing, command);
}

Outcome BuildBlockCommand(const BlockName& name, const Bytes& data, Bytes* command) {
  const std::string doing = "building the block command for " + name.Text();
  // Each name with its terminating zero, as the store operation sends them.
  const std::string name1 = name.name1 + '\0';
  // The zero is part of the length: a name "AB" is passed as 3 bytes.
  const std::string name2 = name.name2 + '\0';
  if (!FitsLength(name1.size()) || !FitsLength(name2.size())) {
    return TooLong("GetCommand", doing, "a block name");
  }
  // The same bound as StoreBlock's: the command's 4-byte length field.
  const Outcome fits = CheckBlockSize(name, data.size());
  // The failure is rebuilt so that it names GetCommand and this step, keeping the code and detail
  // of the size check.
  if (!fits.Ok()) return Outcome::Failed(fits.result, fits.at, "GetCommand", doing, fits.detail);
  // Holds pointers into `name1`, `name2` and `data`, which must outlive the Build call. The length
  // given to Build is that of this structure, not of the block.
  const BlockCommandParams params{name1.data(), static_cast<uint32_t>(name1.size()),
                                  name2.data(), static_cast<uint32_t>(name2.size()),
                                  data.data(),  static_cast<uint32_t>(data.size())};
  return Build(PALVEX_COMMAND_BLOCK_DATA, &params, sizeof params, doing, command);
}

}  // namespace palvex::tasks
