// What the tool writes, checked: standard output on a full disk, a trace on a full disk,
// and an -o file that a failed write leaves as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/support/file_bytes.h"

namespace palvex::cli {
namespace {

// Standard output sent to /dev/full for the test's time.
class FullStandardOutput {
 public:
  FullStandardOutput() : saved(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    std::FILE* full = std::fopen("/dev/full", "w");
    dup2(fileno(full), STDOUT_FILENO);
    std::fclose(full);
  }
  ~FullStandardOutput() {
    std::fflush(stdout);
    std::clearerr(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }

 private:
  int saved;
};

// Files may grow to `bytes` for the test's time; a write beyond fails (EFBIG) instead of
// raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : oldHandler(signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
  }

 private:
  rlimit saved{};
  void (*oldHandler)(int);
};

struct ScratchFolder {
  ScratchFolder() {
    char pattern[] = "/tmp/palvex-out-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string File(const std::string& name) const { return path + "/" + name; }
  // Every name in the folder, hidden ones too, one a line.
  std::string Names() const {
    std::string names;
    const std::string command = "ls -A '" + path + "'";
    std::FILE* list = popen(command.c_str(), "r");
    char line[512];
    while (list && std::fgets(line, sizeof line, list)) names += line;
    if (list) pclose(list);
    return names;
  }
  std::string path;
};

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The failure `run` throws: its exit code and message.
std::pair<ExitCode, std::string> FailureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Failure& failure) {
    return {failure.Code(), failure.what()};
  }
  return {ExitCode::Ok, ""};
}

GlobalOptions OnSim() {
  GlobalOptions global;
  global.port = "sim";
  return global;
}

TEST(Output, StandardOutputOnAFullDiskFailsWithTheReason) {
  const GlobalOptions global = OnSim();
  const std::pair<const char*, std::function<void()>> rows[] = {
      {"info", [&] { RunInfo(global, {}); }},
      {"get", [&] { RunGet(global, {{"FormatName"}}); }},
      {"block list", [&] { RunBlockList(global, {}); }},
      {"command", [] { RunCommand(BuiltCommand::ModeIn, {}); }},
      {"command --raw",
       [] {
         CommandOptions options;
         options.raw = true;
         RunCommand(BuiltCommand::ModeIn, options);
       }},
  };
  for (const auto& [what, run] : rows) {
    SCOPED_TRACE(what);
    FullStandardOutput full;
    const auto [code, message] = FailureOf(run);
    EXPECT_EQ(static_cast<int>(ExitCode::File), static_cast<int>(code));
    EXPECT_EQ("error: cannot write to standard output: No space left on device", message);
  }
}

TEST(Output, ATraceOnAFullDiskFailsTheCommand) {
  GlobalOptions global = OnSim();
  global.trace = "/dev/full";
  const auto [code, message] = FailureOf([&] { RunInfo(global, {}); });
  EXPECT_EQ(static_cast<int>(ExitCode::File), static_cast<int>(code));
  EXPECT_EQ("error: cannot write the trace file /dev/full: No space left on device", message);
}

// Checked before the printer is asked: nobody listens on the port, so a check made too
// late shows as exit code 3.
TEST(Output, AnOutputFileThatCannotBeWrittenIsRefusedBeforeThePrinterIsAsked) {
  ScratchFolder folder;
  GlobalOptions global;
  global.port = "tcp://127.0.0.1:1?connect=500";
  const std::pair<std::string, std::string> rows[] = {
      {folder.File("no/such/folder/x"), "No such file or directory"},
      {folder.path, "Is a directory"},
  };
  for (const auto& [path, reason] : rows) {
    SCOPED_TRACE(path);
    BlockGetOptions options;
    options.name = {"A", "B"};
    options.output = path;
    const auto [code, message] = FailureOf([&] { RunBlockGet(global, options); });
    EXPECT_EQ(static_cast<int>(ExitCode::File), static_cast<int>(code)) << message;
    EXPECT_EQ("error: cannot write " + path + ": " + reason, message);
  }
}

TEST(Output, AWriteThatFailsPartWayLeavesTheOldFileAndNoPart) {
  ScratchFolder folder;
  const std::string path = folder.File("block.bin");
  WriteFileBytes(path, Bytes(100, 'o'));
  {
    FileSizeLimit limit(1000);
    const auto [code, message] = FailureOf([&] { WriteFileBytes(path, Bytes(5000, 'n')); });
    EXPECT_EQ(static_cast<int>(ExitCode::File), static_cast<int>(code));
    EXPECT_EQ("error: cannot write " + path + ": File too large", message);
  }
  EXPECT_EQ(std::string(100, 'o'), Content(path));
  EXPECT_EQ("block.bin\n", folder.Names());
  // Complete, it takes the file's place.
  WriteFileBytes(path, Bytes(5000, 'n'));
  EXPECT_EQ(std::string(5000, 'n'), Content(path));
  EXPECT_EQ("block.bin\n", folder.Names());
}

// A device is written in place, a link's target replaced with the link kept.
TEST(Output, DevicesAndLinksStayWhatTheyAre) {
  ScratchFolder folder;
  WriteFileBytes("/dev/null", Bytes(10, 'x'));
  struct stat status {};
  ASSERT_EQ(0, stat("/dev/null", &status));
  EXPECT_TRUE(S_ISCHR(status.st_mode));

  const std::string target = folder.File("target.bin");
  const std::string link = folder.File("link.bin");
  WriteFileBytes(target, Bytes(3, 'o'));
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
  WriteFileBytes(link, Bytes(4, 'n'));
  ASSERT_EQ(0, lstat(link.c_str(), &status));
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ("nnnn", Content(target));
  EXPECT_EQ("link.bin\ntarget.bin\n", folder.Names());
}

}  // namespace
}  // namespace palvex::cli
