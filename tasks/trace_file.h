// The file a session's trace goes to: an output stream that keeps the system's reason for
// the first write that failed (a full disk), since a stream's state alone does not say why.
#ifndef PALVEX_TASKS_TRACE_FILE_H
#define PALVEX_TASKS_TRACE_FILE_H

#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace palvex::tasks {

class TraceFile {
 public:
  /// Opens `path`, emptied; when it cannot, Reason() says why and Stream() takes nothing.
  explicit TraceFile(const std::string& path);
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  bool IsOpen() const { return buffer.file != nullptr; }
  std::ostream& Stream() { return stream; }
  /// Flushes what is held: empty when every write so far went through, else the system's
  /// reason for the first that failed.
  std::string Reason();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  // Hands every byte to the C file at once; the trace port flushes after each call.
  struct Buffer : std::streambuf {
    std::unique_ptr<std::FILE, FileCloser> file;
    std::string reason;  // of the first failure
    bool Failed();
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;
  };

  Buffer buffer;
  std::ostream stream{&buffer};
};

}  // namespace palvex::tasks

#endif  // PALVEX_TASKS_TRACE_FILE_H
