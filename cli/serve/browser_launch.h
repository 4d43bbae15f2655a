// serve --open: the page opened in the user's browser without its access token on any
// command line (which every user of the machine can read): the browser is given a file,
// readable by the user alone, that forwards it to the page's address with its token.
#ifndef PALVEX_CLI_SERVE_BROWSER_LAUNCH_H
#define PALVEX_CLI_SERVE_BROWSER_LAUNCH_H

#include <sys/types.h>

#include <string>

namespace palvex::serve {

class BrowserLaunch {
 public:
  /// Writes the forwarding file to `address` into a new private folder and starts
  /// `program FILE` without waiting for it; `program` empty: the desktop's way to open a
  /// file (xdg-open on Linux; on Windows the shell opens it with the program set for web
  /// pages, the default browser). Error() tells what failed, if anything.
  explicit BrowserLaunch(const std::string& address, const std::string& program = {});
  /// Removes the file and its folder.
  ~BrowserLaunch();
  BrowserLaunch(const BrowserLaunch&) = delete;
  BrowserLaunch& operator=(const BrowserLaunch&) = delete;

  /// Empty when the file was written and the program started.
  const std::string& Error() const { return error_; }
  /// The forwarding file; empty when it could not be written.
  const std::string& File() const { return file_; }

 private:
  // The system's parts, in a file per system.
  bool WriteFile(const std::string& page);
  void Start(const std::string& program);

  std::string folder_, file_, error_;
  pid_t child_ = -1;  // the opener started on POSIX
};

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_BROWSER_LAUNCH_H
