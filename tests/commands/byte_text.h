// Test helpers for the command tests: readable ByteBuffer output in failure messages, a
// few builders for long byte runs, and table checks of command builds and reply parses.
#ifndef PALVEX_TESTS_COMMANDS_BYTE_TEXT_H
#define PALVEX_TESTS_COMMANDS_BYTE_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include <gtest/gtest.h>

#include "common/byte_buffer.h"
#include "palvex/palvex.h"
#include "support/result_assert.h"

// Found by GoogleTest through argument-dependent lookup: prints "{1D 28 49}".
inline void PrintTo(const ByteBuffer& buffer, std::ostream* os) {
  *os << '{';
  for (size_t i = 0; i < buffer.Size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(buffer[i]));
    *os << (i == 0 ? "" : " ") << hex;
  }
  *os << '}';
}

// `count` bytes counting up from `first` (wrapping at 256), so that misplaced bytes show.
inline ByteBuffer Counting(size_t count, uint8_t first = 0) {
  ByteBuffer buffer;
  for (size_t i = 0; i < count; ++i) buffer.Append(static_cast<uint8_t>(first + i));
  return buffer;
}

inline ByteBuffer Join(ByteBuffer a, const ByteBuffer& b) {
  a.Append(b);
  return a;
}

// The first `count` bytes of `buffer`, copied into storage of exactly that size, so that a
// read past the end is caught by the address sanitizer.
inline ByteBuffer Prefix(const ByteBuffer& buffer, size_t count) {
  return ByteBuffer(buffer.Data(), count);
}

// One case of a command build: function code, parameter byte m, data (or none) and the
// bytes the command must come out as.
struct BuildCase {
  uint8_t function;
  uint8_t m;
  const ByteBuffer* data;
  ByteBuffer expected;
};

// Builds each case with a fresh `Command` and checks that it succeeds with the expected bytes.
template <typename Command, size_t N>
void ExpectBuilds(const BuildCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.function));
    Command command;
    ASSERT_RESULT(PALVEX_SUCCESS, command.Build(c.function, c.m, c.data));
    ByteBuffer out;
    ASSERT_RESULT(PALVEX_SUCCESS, command.GetBytes(&out));
    EXPECT_EQ(c.expected, out);
  }
}

// One case of a reply parse: the parser's function code, the reply, the result and data
// the parse must give, and the function code the parser holds afterwards (kSameFunction:
// the one it was given).
constexpr int kSameFunction = -1;
struct ParseCase {
  const char* name;
  uint8_t function;
  ByteBuffer reply;
  int32_t result;
  ByteBuffer data;
  int functionAfter = kSameFunction;
};

// Parses each case's reply, held in storage of exactly its size, with a fresh `Parser` set
// to the case's function code; checks the result, the data (PALVEX_ERROR_NO_DATA when
// none) and the function code afterwards.
template <typename Parser, size_t N>
void ExpectParses(const ParseCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parser parser;
    parser.SetFunction(c.function);
    EXPECT_RESULT(c.result, parser.Parse(Prefix(c.reply, c.reply.Size())));
    ByteBuffer out;
    EXPECT_RESULT(c.data.Empty() ? PALVEX_ERROR_NO_DATA : PALVEX_SUCCESS, parser.GetData(&out));
    EXPECT_EQ(c.data, out);
    EXPECT_EQ(c.functionAfter == kSameFunction ? c.function : c.functionAfter,
              parser.GetFunction());
  }
}

#endif  // PALVEX_TESTS_COMMANDS_BYTE_TEXT_H
