// SHA-256 and base64 of block bytes, against the published test vectors.
#include "tasks/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using palvex::tasks::Base64Decode;
using palvex::tasks::Base64Encode;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Sha256Hex, MatchesTheStandardsVectors) {
  // Empty input has a digest of its own and is not an error.
  EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
            palvex::tasks::Sha256Hex({}));
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            palvex::tasks::Sha256Hex(Bytes("abc")));
}

TEST(Base64, EncodesAndDecodesTheStandardsVectors) {
  // The texts cover each remainder of a length divided by three: one byte over ends in "==", two
  // bytes over end in "=", and whole groups have no padding.
  const std::pair<const char*, const char*> rows[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [text, base64] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(base64, Base64Encode(Bytes(text)));
    EXPECT_EQ(Bytes(text), Base64Decode(base64));
  }
  // A zero byte and bytes above 0x7F must survive the round trip, since blocks are not text.
  const std::vector<uint8_t> binary{0x00, 0xFF, 0xFE, 0x80, 0x7F};
  EXPECT_EQ(binary, Base64Decode(Base64Encode(binary)));
}

TEST(Base64, RefusesWhatIsNotBase64) {
  // In turn: padding cut short, a lone character, a character outside the alphabet, and more data
  // after the padding.
  for (const char* bad : {"Zg=", "Z", "Zm9v!", "Zg==Zg=="}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Base64Decode(bad).has_value());
  }
}

}  // namespace
