#include "cli/fleet/report_output.h"

#include "cli/fleet/report_line.h"

namespace palvex::fleet {

std::unique_ptr<ReportOutput> ReportOutput::Open(const std::string& path) {
  std::FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "w");
  if (file == nullptr) return nullptr;
  return std::unique_ptr<ReportOutput>(new ReportOutput(path, file));
}

ReportOutput::~ReportOutput() {
  if (file != stdout) std::fclose(file);
}

void ReportOutput::Write(const PrinterResult& result) {
  const std::string line = ReportLine(result) + "\n";
  std::fwrite(line.data(), 1, line.size(), file);
}

void ReportOutput::Flush() { std::fflush(file); }

bool ReportOutput::Failed() const { return std::ferror(file) != 0; }

}  // namespace palvex::fleet
