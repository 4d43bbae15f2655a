/*
 * Puts an output stream on top of a C file and keeps the text of the first error. When a C call
 * fails in overflow, xsputn or sync, Failed turns errno into text at once, and Reason returns that
 * text after a flush.
 */
#include "tasks/trace_file.h"

#include <cerrno>
#include <cstring>

namespace palvex::tasks {

TraceFile::TraceFile(const std::string& path) {
  buffer.file.reset(std::fopen(path.c_str(), "w"));
  if (!buffer.file) {
    buffer.reason = std::strerror(errno);
    stream.setstate(std::ios::badbit);
  }
}

std::string TraceFile::Reason() {
  stream.flush();
  // A stream can go bad without Failed having run; an empty reason would then pass for success.
  if (buffer.reason.empty() && !stream) buffer.reason = "the trace stream failed";
  return buffer.reason;
}

bool TraceFile::Buffer::Failed() {
  if (reason.empty()) reason = std::strerror(errno);
  return true;
}

TraceFile::Buffer::int_type TraceFile::Buffer::overflow(int_type c) {
  // An eof argument carries no character to write, and returning eof would signal failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (!file || std::fputc(c, file.get()) == EOF) {
    Failed();
    return traits_type::eof();
  }
  return c;
}

std::streamsize TraceFile::Buffer::xsputn(const char* bytes, std::streamsize count) {
  if (!file || count <= 0) return 0;
  const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), file.get());
  if (written != static_cast<size_t>(count)) Failed();
  return static_cast<std::streamsize>(written);
}

int TraceFile::Buffer::sync() {
  if (!file || std::fflush(file.get()) != 0) {
    Failed();
    return -1;
  }
  return 0;
}

}  // namespace palvex::tasks
