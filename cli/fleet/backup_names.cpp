/*
 * Cleans each printer name by itself into a file name, then looks for clashes over the whole list.
 * Cleaning can turn different names into one, so the clash check compares finished file names, not
 * printer names.
 */
#include "cli/fleet/backup_names.h"

#include <cctype>

namespace palvex::fleet {
namespace {

// At most this many bytes of the name are kept, well within every system's limit.
constexpr size_t kLongestStem = 120;

bool Kept(unsigned char c) { return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_'; }

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Device names Windows keeps whatever the extension: "CON", "nul.txt", "COM1".
bool IsDeviceName(const std::string& stem) {
  const std::string upper = Upper(stem.substr(0, stem.find('.')));
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (upper == device) return true;
  }
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '0' && upper[3] <= '9';
}

}  // namespace

std::string BackupFileName(const std::string& printerName) {
  std::string stem;
  for (const char c : printerName.substr(0, kLongestStem)) {
    stem += Kept(static_cast<unsigned char>(c)) ? c : '_';
  }
  // The empty case comes first because front and back need at least one character.
  if (stem.empty()) stem = "_";
  if (stem.front() == '.') stem.front() = '_';
  if (stem.back() == '.') stem.back() = '_';
  if (IsDeviceName(stem)) stem += "_";
  return stem + ".json";
}

std::map<std::string, std::string> BackupFileNames(const std::vector<Printer>& printers,
                                                   std::vector<LineProblem>* problems) {
  std::map<std::string, std::string> files;
  std::map<std::string, const Printer*> taken;  // upper-case file name to its printer
  for (const Printer& printer : printers) {
    const std::string file = BackupFileName(printer.name);
    // An existing entry stays as it is, so `at` then leads to the earlier printer, which the
    // message names. "A b" and "a_b" both arrive here as "A_B.JSON".
    const auto [at, fresh] = taken.emplace(Upper(file), &printer);
    if (!fresh) {
      problems->push_back({printer.line, "the names \"" + at->second->name + "\" and \"" +
                                             printer.name + "\" give one backup file name, " +
                                             file + "; rename one of them"});
      // The later printer gets no entry in the result, so a caller must look at the problems
      // before it looks up names.
      continue;
    }
    files[printer.name] = file;
  }
  return files;
}

}  // namespace palvex::fleet
