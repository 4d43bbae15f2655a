// Where `palvex fleet` writes its report lines: standard output or a file of their own.
#ifndef PALVEX_CLI_FLEET_REPORT_OUTPUT_H
#define PALVEX_CLI_FLEET_REPORT_OUTPUT_H

#include <cstdio>
#include <memory>
#include <string>

#include "cli/fleet/fleet_types.h"

namespace palvex::fleet {

class ReportOutput {
 public:
  /// Standard output for "-", else the file at `path` (replaced); null when it cannot be
  /// opened for writing, with the system's reason in `*reason`.
  static std::unique_ptr<ReportOutput> Open(const std::string& path, std::string* reason);
  /// Closes a file of its own.
  ~ReportOutput();
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  /// The result's report line (ReportLine).
  void Write(const PrinterResult& result);
  void Flush();
  /// A write has failed since the output was opened.
  bool Failed() const;
  /// The system's reason for the first failed write ("No space left on device").
  std::string Reason() const;
  const std::string& Path() const { return path; }

 private:
  ReportOutput(std::string path, std::FILE* file) : path(std::move(path)), file(file) {}

  std::string path;
  std::FILE* file;
  int error = 0;  // errno of the first failed write or flush
};

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_REPORT_OUTPUT_H
