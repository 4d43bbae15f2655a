// The access token's checks: its form and variety, and a token file only its owner reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cli/serve/random_token.h"
#include "cli/serve/token_file.h"

namespace palvex::serve {
namespace {

// AccessTokenProblem returns an empty text for a fit token and a reason otherwise, and
// ReadTokenFile applies such checks to a token stored on disk. The parameterized cases judge token
// texts alone. The file tests write real files through a rig that owns a temporary folder, since
// permissions and file type matter there too.
struct TokenCase {
  const char* name;
  std::string token;
  bool fit;
};

class AccessToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(AccessToken, IsTakenOnlyWithFormAndVariety) {
  EXPECT_EQ(GetParam().fit, AccessTokenProblem(GetParam().token).empty())
      << AccessTokenProblem(GetParam().token);
}

// Length and variety count together: 16 characters pass when all differ, but 16 made of 8
// different ones do not, while 22 characters with 9 different ones do. Seven different characters
// fail even at length 35. The Zero row passes its length, 17, so that the string keeps the zero
// byte instead of ending there.
INSTANTIATE_TEST_SUITE_P(
    Tokens, AccessToken,
    ::testing::Values(TokenCase{"Generated", RandomToken(), true},
                      TokenCase{"SixteenDifferent", "0123456789abcdef", true},
                      TokenCase{"EightDifferentLongEnough", "abcdefgh-abcdefgh-abcd", true},
                      TokenCase{"UrlSafeMarks", "Ab3_Zx9~q.W-7kLm", true},
                      TokenCase{"TooShort", "0123456789abcde", false},
                      TokenCase{"TooLong", std::string(257, 'a'), false},
                      TokenCase{"Tabs", std::string(16, '\t'), false},
                      TokenCase{"OneCharacter", std::string(40, 'a'), false},
                      TokenCase{"TwoCharacters", "abababababababababababababababab", false},
                      TokenCase{"SevenDifferent", "abcdefgabcdefgabcdefgabcdefgabcdefg", false},
                      TokenCase{"EightDifferentTooShort", "abcdefghabcdefgh", false},
                      TokenCase{"CookieAttributes", "x;Max-Age=0;Path=/abcdefgh", false},
                      TokenCase{"Space", "0123456789 abcdef", false},
                      TokenCase{"Zero", std::string("0123456789\0abcdef", 17), false},
                      TokenCase{"NotAscii", "0123456789abcdef\xC3\xA9", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct TokenFileRig {
  TokenFileRig() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/palvex-token-XXXXXX";
    folder = mkdtemp(pattern);
  }
  // Runs on early returns from a failed ASSERT as well, so no folder is left behind.
  ~TokenFileRig() { std::system(("rm -rf '" + folder + "'").c_str()); }

  std::string Write(const std::string& text, mode_t mode) {
    const std::string path = folder + "/token";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // mode changes. A mode without owner write, such as 0400, belongs in a test's last Write, as
    // an ordinary user could not reopen the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(0, chmod(path.c_str(), mode));
    return path;
  }

  std::string folder;
};

TEST(TokenFile, TheFirstLineOfAPrivateFile) {
  TokenFileRig rig;
  std::string token, error;
  // The space and the carriage return after the token are dropped along with the second line.
  ASSERT_TRUE(ReadTokenFile(rig.Write("0123456789abcdef \r\nsecond line\n", 0600), &token, &error))
      << error;
  EXPECT_EQ("0123456789abcdef", token);
  EXPECT_TRUE(ReadTokenFile(rig.Write("0123456789abcdef", 0400), &token, &error)) << error;
}

// As ssh does for keys: any access for the group or others refuses the file.
TEST(TokenFile, OneOthersMayUseIsRefused) {
  TokenFileRig rig;
  // Apart from 0644, each mode adds a single permission for the group or for others, so one bit is
  // enough to refuse. A failure prints the mode in decimal, 420 for 0644.
  for (const mode_t mode : {0644, 0640, 0604, 0620, 0602, 0610}) {
    std::string token, error;
    EXPECT_FALSE(ReadTokenFile(rig.Write("0123456789abcdef\n", mode), &token, &error)) << mode;
    EXPECT_NE(std::string::npos, error.find("chmod 600")) << error;
    EXPECT_TRUE(token.empty());
  }
}

TEST(TokenFile, UnfitTokensAndFilesAreRefused) {
  TokenFileRig rig;
  std::string token, error;
  EXPECT_FALSE(ReadTokenFile(rig.Write(std::string(16, '\t') + "\n", 0600), &token, &error));
  EXPECT_FALSE(ReadTokenFile(rig.Write("aaaaaaaaaaaaaaaaaaaaaaaa\n", 0600), &token, &error));
  EXPECT_NE(std::string::npos, error.find("variety")) << error;
  EXPECT_FALSE(ReadTokenFile(rig.Write("", 0600), &token, &error));
  EXPECT_FALSE(ReadTokenFile(rig.folder + "/missing", &token, &error));
  // The path here is the folder itself: it exists, but is no regular file.
  EXPECT_FALSE(ReadTokenFile(rig.folder, &token, &error));
  EXPECT_NE(std::string::npos, error.find("regular file")) << error;
  EXPECT_TRUE(token.empty());
}

}  // namespace
}  // namespace palvex::serve
