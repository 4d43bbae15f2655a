/*
 * Writes to stdout and turns a failed write or flush into a Failure with the system's reason.
 */
#include "cli/support/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/support/failure.h"

namespace palvex::cli {
namespace {

Failure OutputFailure(int error) {
  return Failure(ExitCode::File,
                 std::string("error: cannot write to standard output: ") + std::strerror(error));
}

}  // namespace

void WriteOut(const std::string& text) {
  // Cleared so that an older error is not reported as the reason.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // A full disk shows only when the buffer goes out.
  if (!written || std::fflush(stdout) != 0) throw OutputFailure(errno);
}

void CheckStandardOutput() {
  errno = 0;
  // ferror stays set after an earlier failed write, even when this flush succeeds.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputFailure(errno);
}

}  // namespace palvex::cli
