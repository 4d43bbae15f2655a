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
  /// opened for writing.
  static std::unique_ptr<ReportOutput> Open(const std::string& path);
  /// Closes a file of its own.
  ~ReportOutput();
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  /// The result's report line (ReportLine).
  void Write(const PrinterResult& result);
  void Flush();
  /// A write has failed since the output was opened.
  bool Failed() const;
  const std::string& Path() const { return path; }

 private:
  ReportOutput(std::string path, std::FILE* file) : path(std::move(path)), file(file) {}

  std::string path;
  std::FILE* file;
};

}  // namespace palvex::fleet

#endif  // PALVEX_CLI_FLEET_REPORT_OUTPUT_H
