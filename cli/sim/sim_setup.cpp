/*
 * Prepares simulated printers in two stages. Building a plan reads the document and block files
 * and checks names and paper states, throwing on the first problem. Applying it then only hands
 * the stored data to a printer, so one plan can serve many printers without reading the files
 * again. The second stage relies on the first: it dereferences command lookups without a test
 * because the constructor has already made them succeed.
 */
#include "cli/sim/sim_setup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <utility>

#include <picojson.h>

#include "cli/support/failure.h"
#include "cli/support/file_bytes.h"
#include "sim/command_names.h"
#include "sim/paper.h"
#include "sim/sim_printer.h"

namespace palvex::cli {
namespace {

// Lets unique_ptr close the folder on each way out, exceptions included; it is not called for a
// null handle.
struct FolderCloser {
  void operator()(DIR* folder) const { closedir(folder); }
};

// The names of a folder's sub-folders, or of its files.
std::vector<std::string> Entries(const std::string& dir, bool folders) {
  std::unique_ptr<DIR, FolderCloser> handle(opendir(dir.c_str()));
  if (!handle) throw Failure(ExitCode::File, "error: cannot read the folder " + dir);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(handle.get())) {
    // Copied, because the next readdir may overwrite the entry.
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // An entry that cannot be examined, such as a dangling link, is skipped rather than failing
    // the whole folder. stat follows links, so a link to a folder counts as a folder.
    if (stat((dir + "/" + name).c_str(), &info) != 0) continue;
    if (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) names.push_back(name);
  }
  return names;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Throws the usage failure of a name in `names` that names no command.
void CheckNames(const std::vector<std::string>& names, const char* option) {
  // Must run on each list whose names ApplyTo looks up, since it dereferences the result
  // unchecked.
  for (const std::string& name : names) {
    if (!sim::CommandNamed(name)) {
      throw UsageFailure(std::string(option) + ": no command called " + name);
    }
  }
}

sim::Paper PaperNamed(const std::string& name, const std::string& option) {
  const auto paper = sim::PaperOfName(name);
  if (!paper) throw UsageFailure(option + ": no paper state " + name + " (ok, near-end, out)");
  return *paper;
}

}  // namespace

SimPlan::SimPlan(const SimSetup& setup) : setup(setup) {
  if (!setup.documentFile.empty()) {
    const Bytes text = ReadFileBytes(setup.documentFile);
    document.assign(text.begin(), text.end());
    picojson::value value;
    // Parsing is only a check; the text itself is what the printer gets. An empty file fails here,
    // so an empty `document` later means that none was given.
    if (!picojson::parse(value, document).empty() || !value.is<picojson::object>()) {
      throw UsageFailure(setup.documentFile + " holds no JSON object");
    }
  }
  if (!setup.blocksDir.empty()) {
    // Two levels deep: the sub-folder gives a block's first name and the file in it the second.
    // Files directly in the top folder are passed over.
    for (const std::string& name1 : Entries(setup.blocksDir, true)) {
      const std::string folder = setup.blocksDir + "/" + name1;
      for (const std::string& name2 : Entries(folder, false)) {
        blocks.push_back({name1, name2, ReadFileBytes(folder + "/" + name2)});
      }
    }
  }
  CheckNames(setup.silentOn, "--silent");
  CheckNames(setup.refuseOn, "--refuse");
  paper = PaperNamed(setup.paper, "--paper");
  for (const std::string& change : setup.paperChanges) {
    const size_t colon = change.find(':');
    const std::string count = change.substr(0, colon);
    // The missing colon is tested too because `count` is then the whole text: \"5\" alone would
    // otherwise pass as a number.
    if (colon == std::string::npos || count.empty() || count.size() > 9 ||
        count.find_first_not_of("0123456789") != std::string::npos) {
      throw UsageFailure("--paper-change: " + change + " is not N:STATE");
    }
    paperChanges.push_back({static_cast<uint32_t>(std::stoul(count)),
                            PaperNamed(change.substr(colon + 1), "--paper-change")});
  }
}

void SimPlan::ApplyTo(sim::SimPrinter& printer) const {
  // Without a document the printer keeps its default one.
  if (!document.empty()) printer.SetDeviceDocument(document);
  for (const Block& block : blocks) {
    printer.SetBlock(BytesOf(block.name1), BytesOf(block.name2), block.data);
  }
  printer.SetBlockSize(setup.blockSize);
  printer.SetResponseDelayMs(setup.delayMs);
  printer.SetRefuseWrites(setup.refuseWrites);
  printer.SetPaper(paper);
  // Each change counted from the one before.
  uint32_t after = 0;
  for (const PaperChange& change : paperChanges) {
    // Turns the steps into running totals: \"2:near-end\" then \"3:out\" are added at 2 and at 5
    // commands.
    after += change.afterCommands;
    printer.AddPaperChange(after, change.paper);
  }
  // When several faults choose a command the first added wins: silence, then refusal.
  for (const std::string& name : setup.silentOn) {
    printer.AddFault(sim::ExchangeSelector::EveryOf(*sim::CommandNamed(name)),
                     sim::Fault::Silent());
  }
  for (const std::string& name : setup.refuseOn) {
    printer.AddFault(sim::ExchangeSelector::EveryOf(*sim::CommandNamed(name)),
                     sim::Fault::Refuse());
  }
  if (setup.pieceSize > 0) {
    // Every later command, of whatever kind; added last so that the silences win.
    printer.AddFault(sim::ExchangeSelector::Command(1).Times(0),
                     sim::Fault::Pieces(setup.pieceSize, setup.pieceGapMs));
  }
}

}  // namespace palvex::cli
