// command mode-in|mode-out|devinfo|block: the bytes the library builds for a host that
// sends them itself. Needs no port: the engine is created without one.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/file_bytes.h"

namespace palvex::cli {
namespace {

// An engine without a port, ended when it goes out of scope.
class PortlessEngine {
 public:
  PortlessEngine() : engine(Initialize(nullptr)) {}
  ~PortlessEngine() { Finalize(&engine); }
  // Copying is barred because two objects holding the same engine pointer would each pass it to
  // Finalize when they are destroyed.
  PortlessEngine(const PortlessEngine&) = delete;
  PortlessEngine& operator=(const PortlessEngine&) = delete;
  // Lends the pointer and keeps ownership: it may be used only while this object lives, and the
  // caller must not finalize it.
  IPalvex* Get() const { return engine; }

 private:
  IPalvex* engine;
};

// The size query first, then the command into a buffer of that size.
Bytes BuildCommand(uint8_t kind, const void* data, uint32_t dataLength, const std::string& doing) {
  PortlessEngine engine;
  uint32_t size = 0;
  // With a null buffer and a size of 0 there is no room to write, so the library answers "too
  // small" and puts the length it needs into size. That answer is the expected one here; a
  // different result goes to Check.
  int32_t result = GetCommand(engine.Get(), kind, 0, data, dataLength, nullptr, &size);
  if (result != PALVEX_ERROR_BUFFER_TOO_SMALL) Check(result, doing);
  Bytes bytes(size);
  // size goes in as the capacity and comes back as the length used. The other arguments must equal
  // those of the first call, or the capacity would not fit.
  result = GetCommand(engine.Get(), kind, 0, data, dataLength, bytes.data(), &size);
  Check(result, doing);
  // Cuts the buffer to the length the second call reported, so that no filler zeros are printed
  // when it is below the first.
  bytes.resize(size);
  return bytes;
}

// Raw bytes go out as built, with no newline added here; the hexadecimal text ends with one.
void Print(const Bytes& bytes, bool raw) {
  if (raw) {
    WriteFileBytes("-", bytes);
  } else {
    std::printf("%s\n", HexText(bytes).c_str());
  }
}

}  // namespace

// Only declares. CLI11 calls the callback of the subcommand given during the parse, and the
// callback puts a job into invocation.run; files are read and commands built when that job is
// called. The callbacks hold invocation by reference, so it must outlive the parse.
void AddBuildCommands(CLI::App& app, Invocation& invocation) {
  // Shared because CLI11 writes through a reference to the bool, and the jobs read it after this
  // function has returned. The same holds for file and block below.
  auto raw = std::make_shared<bool>(false);
  CLI::App* command = app.add_subcommand(
      "command", "Print the bytes of a command without sending it (hexadecimal text)");
  command->require_subcommand(1);
  command->add_flag("--raw", *raw, "write the bytes themselves instead of hexadecimal text");
  // Must precede the add_subcommand calls below, since a new subcommand copies this setting from
  // its parent.
  command->fallthrough();  // --raw also after the kind

  CLI::App* modeIn = command->add_subcommand("mode-in", "the command that enters the setting mode");
  modeIn->callback([&invocation, raw] {
    invocation.run = [raw] {
      Print(BuildCommand(PALVEX_COMMAND_MODE_IN, nullptr, 0, "building the mode-in command"), *raw);
    };
  });
  CLI::App* modeOut = command->add_subcommand("mode-out", "the command that leaves the setting mode");
  modeOut->callback([&invocation, raw] {
    invocation.run = [raw] {
      Print(BuildCommand(PALVEX_COMMAND_MODE_OUT, nullptr, 0, "building the mode-out command"), *raw);
    };
  });

  auto file = std::make_shared<std::string>();
  CLI::App* devinfo = command->add_subcommand(
      "devinfo", "the device-information write around the bytes of FILE (a JSON text)");
  devinfo->add_option("FILE", *file, "the bytes to wrap (\"-\": standard input)")->required();
  devinfo->callback([&invocation, raw, file] {
    invocation.run = [raw, file] {
      const Bytes data = ReadFileBytes(*file);
      Print(BuildCommand(PALVEX_COMMAND_DEVICE_INFO, data.data(), static_cast<uint32_t>(data.size()),
                         "building the device-information command from " + *file),
            *raw);
    };
  });

  struct BlockOptions {
    std::string name1;
    std::string name2;
    std::string file;
  };
  auto block = std::make_shared<BlockOptions>();
  CLI::App* store = command->add_subcommand(
      "block", "the command that stores FILE as block NAME1/NAME2 (the bytes `block put` sends)");
  store->add_option("NAME1", block->name1, "first name of the block")->required();
  store->add_option("NAME2", block->name2, "second name of the block")->required();
  store->add_option("FILE", block->file, "the block's bytes (\"-\": standard input)")->required();
  store->callback([&invocation, raw, block] {
    invocation.run = [raw, block] {
      const Bytes data = ReadFileBytes(block->file);
      // Each name with its terminating zero, as the store operation sends them.
      const std::string name1 = block->name1 + '\0';
      const std::string name2 = block->name2 + '\0';
      // The struct holds pointers, so name1, name2 and data must live until BuildCommand returns.
      // The lengths count the terminating zero: a three-letter name gives 4.
      const BlockCommandParams params{name1.data(), static_cast<uint32_t>(name1.size()),
                                      name2.data(), static_cast<uint32_t>(name2.size()),
                                      data.data(),  static_cast<uint32_t>(data.size())};
      Print(BuildCommand(PALVEX_COMMAND_BLOCK_DATA, &params, sizeof params,
                         "building the block command for " + block->name1 + "/" + block->name2),
            *raw);
    };
  });
}

}  // namespace palvex::cli
