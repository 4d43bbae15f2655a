// block list|get|put|delete: the named data blocks on the printer.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/file_bytes.h"
#include "cli/json_text.h"
#include "palvex/json_parser.h"

namespace palvex::cli {
namespace {

// First buffer offered to GetBlockData; a larger block is read again into the size the
// engine reports.
constexpr uint32_t kFirstBufferSize = 16u << 20;

uint32_t Length(const std::string& text) { return static_cast<uint32_t>(text.size()); }

// The engine gets the two names separately; the joined Text() serves only for messages.
struct BlockName {
  std::string name1;
  std::string name2;
  std::string Text() const { return name1 + "/" + name2; }
};

// CLI11 keeps references to these strings and fills them when the command line is parsed, so name
// must still exist then. The callers hold it in a shared_ptr for that reason.
void AddNames(CLI::App* command, BlockName& name) {
  command->add_option("NAME1", name.name1, "first name of the block")->required();
  command->add_option("NAME2", name.name2, "second name of the block")->required();
}

void AddList(CLI::App& block, Invocation& invocation) {
  // Shared because the flag is written during parsing and read in run, both after this function
  // has returned.
  auto compact = std::make_shared<bool>(false);
  CLI::App* list = block.add_subcommand("list", "Print the printer's list of blocks as JSON");
  list->add_flag("--compact", *compact, "print the JSON on one line");
  list->callback([&invocation, compact] {
    // The callback only stores the work. The session is built when run is called, so it sees
    // invocation.global as it stands then, not as it was at registration.
    invocation.run = [&invocation, compact] {
      PrinterSession session(invocation.global);
      IJSONParser* info = nullptr;
      session.InSettingMode([&] {
        session.Run("GetBlockDataInfo", "reading the list of blocks (GetBlockDataInfo)",
                    [&info](IPalvex* engine) { return GetBlockDataInfo(engine, &info); });
      });
      const std::string text = DocumentText(info, session.Doing("reading the list of blocks"));
      std::printf("%s\n", FormatJson(text, !*compact).c_str());
    };
  });
}

void AddGet(CLI::App& block, Invocation& invocation) {
  struct Options {
    BlockName name;
    std::string output = "-";
    bool raw = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* get = block.add_subcommand("get", "Read a block and write its bytes");
  AddNames(get, options->name);
  get->add_option("-o,--output", options->output, "file for the bytes (default: standard output)");
  get->add_flag("--raw", options->raw, "ask for the plain-byte answer form instead of hexadecimal text");
  get->callback([&invocation, options] {
    invocation.run = [&invocation, options] {
      PrinterSession session(invocation.global);
      const BlockName& name = options->name;
      const std::string doing = "reading block " + name.Text() + " (GetBlockData)";
      Bytes buffer(kFirstBufferSize);
      uint32_t length = 0;
      // Takes buffer and length by reference, and asks for data() and size() on each call, so the
      // same lambda can be used again after the buffer has grown.
      auto read = [&](IPalvex* engine) {
        return GetBlockData(engine, name.name1.data(), Length(name.name1), name.name2.data(),
                            Length(name.name2), buffer.data(), static_cast<uint32_t>(buffer.size()),
                            &length, options->raw ? 1 : 0);
      };
      session.InSettingMode([&] {
        // Try hands back the result code, so a buffer that is too small can be handled here before
        // Check judges the outcome. A 20 MiB block gives length 20971520 against the first
        // 16777216; the buffer grows to that length and the block is read once more, within the
        // same setting mode. The length test allows a second read only when the buffer really
        // grows, and a second failure goes to Check.
        int32_t result = session.Try("GetBlockData", read);
        if (result == PALVEX_ERROR_BUFFER_TOO_SMALL && length > buffer.size()) {
          buffer.assign(length, 0);
          result = session.Try("GetBlockData", read);
        }
        Check(result, session.Doing(doing));
      });
      // Cuts the buffer to the bytes received; without this a block of 1000 bytes would be written
      // out as 16 MiB.
      buffer.resize(length);
      WriteFileBytes(options->output, buffer);
    };
  });
}

void AddPut(CLI::App& block, Invocation& invocation) {
  struct Options {
    BlockName name;
    std::string file;
    uint32_t timeoutMs = 0;
  };
  auto options = std::make_shared<Options>();
  CLI::App* put = block.add_subcommand("put", "Store the bytes of a file as a block");
  AddNames(put, options->name);
  put->add_option("FILE", options->file, "the block's bytes (\"-\": standard input)")->required();
  // The value goes to SetBlockData as it stands; the rule for 0 in the help text is not applied
  // here.
  put->add_option("--timeout", options->timeoutMs,
                  "ms to wait for the printer's answer (0: 10 s per whole MiB, at least 10 s)")
      ->capture_default_str();
  put->callback([&invocation, options] {
    invocation.run = [&invocation, options] {
      // The file is read before the session is built, so an empty one ends the command before any
      // exchange with the printer.
      const Bytes data = ReadFileBytes(options->file);
      if (data.empty()) {
        throw Failure(ExitCode::Usage, "error: " + options->file + " is empty; a block holds at least one byte");
      }
      PrinterSession session(invocation.global);
      const BlockName& name = options->name;
      session.InSettingMode([&] {
        session.Run("SetBlockData",
                    "storing " + std::to_string(data.size()) + " bytes as block " + name.Text() +
                        " (SetBlockData)",
                    [&](IPalvex* engine) {
                      return SetBlockData(engine, name.name1.data(), Length(name.name1),
                                          name.name2.data(), Length(name.name2), data.data(),
                                          static_cast<uint32_t>(data.size()), options->timeoutMs);
                    });
      });
    };
  });
}

void AddDelete(CLI::App& block, Invocation& invocation) {
  // The two names are all this command needs, so they are shared without an Options struct around
  // them.
  auto name = std::make_shared<BlockName>();
  CLI::App* remove = block.add_subcommand("delete", "Delete a block");
  AddNames(remove, *name);
  remove->callback([&invocation, name] {
    invocation.run = [&invocation, name] {
      PrinterSession session(invocation.global);
      session.InSettingMode([&] {
        session.Run("DeleteBlockData", "deleting block " + name->Text() + " (DeleteBlockData)",
                    [&name](IPalvex* engine) {
                      return DeleteBlockData(engine, name->name1.data(), Length(name->name1),
                                             name->name2.data(), Length(name->name2));
                    });
      });
    };
  });
}

}  // namespace

// The callbacks registered here keep a reference to invocation, which must therefore outlive both
// the parsing and the call of invocation.run.
void AddBlockCommands(CLI::App& app, Invocation& invocation) {
  CLI::App* block = app.add_subcommand("block", "Named data blocks on the printer");
  // Exactly one subcommand has to follow; "block" alone is refused during parsing, so it cannot
  // get through with invocation.run left unset.
  block->require_subcommand(1);
  AddList(*block, invocation);
  AddGet(*block, invocation);
  AddPut(*block, invocation);
  AddDelete(*block, invocation);
}

}  // namespace palvex::cli
