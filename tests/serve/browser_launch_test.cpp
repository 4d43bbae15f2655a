// serve --open: the file that forwards the browser to the page, private and removed.
#include "cli/serve/browser_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace palvex::serve {
namespace {

// Each test builds a BrowserLaunch from an address and an opener command, then checks its error
// text and what it left on disk. Removal is tested by ending the object's scope and probing the
// saved paths.
const char* const kAddress = "http://127.0.0.1:8080/#token=0123456789abcdef";

// A failed stat gives 0, which matches neither expected mode, so a missing path fails the check.
mode_t ModeOf(const std::string& path) {
  struct stat facts {};
  return stat(path.c_str(), &facts) == 0 ? facts.st_mode & 07777 : 0;
}

TEST(BrowserLaunch, ForwardsThroughAFileOnlyTheUserReadsAndRemovesIt) {
  std::string file, folder;
  {
    BrowserLaunch launch(kAddress, "true");
    EXPECT_EQ("", launch.Error());
    file = launch.File();
    ASSERT_FALSE(file.empty());
    folder = file.substr(0, file.rfind('/'));
    EXPECT_EQ(0600u, ModeOf(file));
    EXPECT_EQ(0700u, ModeOf(folder));
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    // The closing quote is part of the search, so an address with anything appended does not
    // match.
    EXPECT_NE(std::string::npos, text.str().find(std::string("url=") + kAddress + "\""));
  }
  EXPECT_NE(0, access(file.c_str(), F_OK));
  EXPECT_NE(0, access(folder.c_str(), F_OK));
}

TEST(BrowserLaunch, AMissingOpenerIsTold) {
  std::string file;
  {
    BrowserLaunch launch(kAddress, "/nonexistent/palvex-opener");
    EXPECT_NE(std::string::npos, launch.Error().find("cannot start")) << launch.Error();
    file = launch.File();
  }
  EXPECT_NE(0, access(file.c_str(), F_OK));
}

TEST(BrowserLaunch, AnAddressWithMarkupIsRefused) {
  // The quote would end the url attribute early; "true" can start, so the error comes from the
  // address.
  BrowserLaunch launch("http://127.0.0.1:8080/\"><script>", "true");
  EXPECT_FALSE(launch.Error().empty());
  EXPECT_TRUE(launch.File().empty());
}

}  // namespace
}  // namespace palvex::serve
