// The tool's files: a size limit checked before a file is read whole (by its size, or as
// a stream is read), and the block files that a block command takes.
#include "cli/support/file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/support/block_file.h"
#include "cli/support/failure.h"

namespace palvex::cli {
namespace {

// A folder of its own, removed with what is in it.
struct ScratchFolder {
  ScratchFolder() {
    char pattern[] = "/tmp/palvex-cli-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

// A file of `size` bytes that takes no disk: a hole.
std::string SparseFile(const ScratchFolder& folder, uint64_t size) {
  const std::string path = folder.File("sparse.bin");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(nullptr, file);
  EXPECT_EQ(0, ftruncate(fileno(file), static_cast<off_t>(size)));
  std::fclose(file);
  return path;
}

std::string FailureWords(const std::function<void()>& run, ExitCode expected) {
  try {
    run();
  } catch (const Failure& failure) {
    EXPECT_EQ(static_cast<int>(expected), static_cast<int>(failure.Code())) << failure.what();
    return failure.what();
  }
  ADD_FAILURE() << "no failure";
  return "";
}

TEST(FileBytes, AFileLargerThanItsLimitIsRefusedInWords) {
  ScratchFolder folder;
  const std::string path = folder.File("five.bin");
  WriteFileBytes(path, {1, 2, 3, 4, 5});
  EXPECT_EQ(5u, ReadFileBytes(path, {5, "a test"}).size());
  EXPECT_EQ("error: " + path + " has 5 bytes; a test holds at most 4",
            FailureWords(
                [&] {
                  ReadFileBytes(path, {4, "a test"});
                },
                ExitCode::Usage));
  // A stream has no size: refused once the bytes read pass the limit.
  EXPECT_EQ("error: /dev/zero has more than 100000 bytes; a test holds at most 100000",
            FailureWords(
                [] {
                  ReadFileBytes("/dev/zero", {100000, "a test"});
                },
                ExitCode::Usage));
}

// A block file beyond the length field (4 GiB + 1000 bytes, or just under 4 GiB) is
// refused by its size: the hole is never read.
TEST(FileBytes, ABlockFileLargerThanABlockIsRefusedBeforeItIsRead) {
  ScratchFolder folder;
  const tasks::BlockName name{"Logo", "Header"};
  for (const uint64_t size :
       {(uint64_t{4} << 30) + 1000, uint64_t{0xFFFFFFFF} - 5, tasks::LargestBlock(name) + 1}) {
    SCOPED_TRACE(size);
    const std::string path = SparseFile(folder, size);
    const std::string words = FailureWords([&] { ReadBlockFile(path, name); }, ExitCode::Usage);
    EXPECT_NE(std::string::npos, words.find("has " + std::to_string(size) + " bytes; " +
                                            "a block named Logo/Header holds at most " +
                                            std::to_string(tasks::LargestBlock(name))))
        << words;
  }
  EXPECT_NE(std::string::npos, FailureWords(
                                   [] {
                                     ReadBlockFile("/dev/null", {"A", "B"});
                                   },
                                   ExitCode::Usage)
                                   .find("is empty"));
}

}  // namespace
}  // namespace palvex::cli
