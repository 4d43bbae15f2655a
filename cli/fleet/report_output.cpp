/*
 * Sends report lines through one stdio handle and keeps the first error in a field instead of
 * throwing, so the caller learns of a failure by asking Failed after Write or Flush.
 */
#include "cli/fleet/report_output.h"

#include <cerrno>
#include <cstring>

#include "cli/fleet/report_line.h"

namespace palvex::fleet {

std::unique_ptr<ReportOutput> ReportOutput::Open(const std::string& path, std::string* reason) {
  errno = 0;
  std::FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    *reason = std::strerror(errno != 0 ? errno : EIO);
    return nullptr;
  }
  return std::unique_ptr<ReportOutput>(new ReportOutput(path, file));
}

ReportOutput::~ReportOutput() {
  // Standard output belongs to the whole process and stays open for later output.
  if (file != stdout) std::fclose(file);
}

void ReportOutput::Write(const PrinterResult& result) {
  const std::string line = ReportLine(result) + "\n";
  // Cleared so that an older errno is not taken for this write's reason; EIO stands in when none
  // is set.
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file) != line.size() && error == 0) {
    error = errno != 0 ? errno : EIO;
  }
}

void ReportOutput::Flush() {
  errno = 0;
  // A full disk shows only when the buffer goes out.
  if (std::fflush(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
}

bool ReportOutput::Failed() const { return error != 0 || std::ferror(file) != 0; }

std::string ReportOutput::Reason() const { return std::strerror(error != 0 ? error : EIO); }

}  // namespace palvex::fleet
