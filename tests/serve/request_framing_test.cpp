// The framing check alone, for what the socket tests do not send: the lengths it takes.
#include "cli/serve/request_framing.h"

#include <gtest/gtest.h>

namespace palvex::serve {
namespace {

TEST(RequestFraming, TakesOneLengthOrChunkedWithinTheLimit) {
  const RequestFraming length = CheckFraming({{"Content-Length", "64"}}, 64);
  EXPECT_FALSE(length.Refused()) << length.words;
  EXPECT_EQ(64u, length.length);
  const RequestFraming chunked = CheckFraming({{"Transfer-Encoding", "Chunked"}}, 64);
  EXPECT_FALSE(chunked.Refused()) << chunked.words;
  EXPECT_TRUE(chunked.chunked);
  EXPECT_FALSE(CheckFraming({}, 64).Refused());
  EXPECT_FALSE(
      CheckFraming({{"Content-Encoding", "identity"}, {"Content-Length", "0"}}, 64).Refused());
  EXPECT_EQ(413, CheckFraming({{"Content-Length", "65"}}, 64).status);
  EXPECT_EQ(400, CheckFraming({{"Content-Length", "99999999999999999999"}}, 64).status);
  EXPECT_EQ(400, CheckFraming({{"Content-Length", ""}}, 64).status);
}

}  // namespace
}  // namespace palvex::serve
